/*
 * Reads preshader token streams and runs them on the CPU. FindComment walks the comment tokens
 * that follow the version token. ReadConstantTable and Parse turn the CTAB, CLIT and FXLC payloads
 * into a Preshader: its literals, its input constants and a decoded straight-line instruction
 * list, plus the highest constant and temp components any of them touch. Run places each float
 * input parameter into scratch constant registers through PlaceConstant. It then executes the
 * instructions in order over literals, constants, temps and the caller's output files. Evaluate
 * wraps Run for float results, and Disassemble prints the decoded list.
 */
#include "platform/gfx/fx/Preshader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gk::gfx::fx {
namespace {

// Puts the first character in the lowest byte, so the code compares equal to the four characters
// as they lie in memory in a little-endian token word.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kCtab = FourCC('C', 'T', 'A', 'B');
constexpr uint32_t kClit = FourCC('C', 'L', 'I', 'T');
constexpr uint32_t kFxlc = FourCC('F', 'X', 'L', 'C');
constexpr uint32_t kPres = FourCC('P', 'R', 'E', 'S');
// Parse rejects constants and operand offsets at or past this many components (4096 four-component
// registers). Read gives 0 for a relative index whose magnitude exceeds it.
constexpr uint32_t kMaxComponents = 1u << 14;  // per register file

// Table numbers as an operand's table word gives them. There is no table 0, which is why Operand
// uses indexTable 0 to mean "not relatively addressed".
enum Table : uint32_t {
  kImmediate = 1,
  kConst = 2,
  kInput = 3,
  kOutFloat = 4,
  kOutBool = 5,
  kOutInt = 6,
  kTemp = 7
};

struct OpInfo {
  uint32_t opcode;
  uint32_t inputs;
  const char* name;
};
// Parse accepts an instruction only when its opcode and its input count match one row here, so an
// opcode given another input count is rejected. The name is used only by Disassemble.
constexpr OpInfo kOps[] = {
    {0x000, 0, "nop"},     {0x100, 1, "mov"},     {0x101, 1, "neg"},     {0x103, 1, "rcp"},
    {0x104, 1, "frc"},     {0x105, 1, "exp"},     {0x106, 1, "log"},     {0x107, 1, "rsq"},
    {0x108, 1, "sin"},     {0x109, 1, "cos"},     {0x10a, 1, "asin"},    {0x10b, 1, "acos"},
    {0x10c, 1, "atan"},    {0x200, 2, "min"},     {0x201, 2, "max"},     {0x202, 2, "lt"},
    {0x203, 2, "ge"},      {0x204, 2, "add"},     {0x205, 2, "mul"},     {0x206, 2, "atan2"},
    {0x208, 2, "div"},     {0x300, 3, "cmp"},     {0x301, 3, "movc"},    {0x500, 2, "dot"},
    {0x70e, 6, "dotswiz"}, {0x70e, 8, "dotswiz"}, {0x70f, 8, "dotswiz"},
};

// A linear search for the first row with both values equal. nullptr makes Parse fail and
// Disassemble print "?".
const OpInfo* FindOp(uint32_t opcode, uint32_t inputs) {
  for (const auto& op : kOps)
    if (op.opcode == opcode && op.inputs == inputs) return &op;
  return nullptr;
}

// Used to turn a relative index into a component offset, and a component offset into a printed
// register number. Bool outputs are the one file with a single component per register.
uint32_t ComponentsPerRegister(uint32_t table) {
  return table == kOutBool ? 1 : 4;
}

}  // namespace

// Index 0 is the version token and is skipped. A token whose low 16 bits are 0xFFFE starts a
// comment, and its length in tokens sits in bits 16..30. The first payload token is the
// four-character code, and the returned span is the size - 1 tokens after it. For example,
// 0x0003FFFE, code, a, b yields {a, b}, and the next comment is looked for 4 tokens later.
std::span<const uint32_t> FindComment(std::span<const uint32_t> tokens, uint32_t fourcc) {
  size_t at = 1;
  while (at < tokens.size() && (tokens[at] & 0xFFFF) == 0xFFFE) {
    const uint32_t size = (tokens[at] >> 16) & 0x7FFF;
    // A zero length or one running past the stream ends the walk instead of looping or reading
    // beyond the end.
    if (size == 0 || size > tokens.size() - at - 1) break;
    if (tokens[at + 1] == fourcc) return tokens.subspan(at + 2, size - 1);
    at += size + 1;
  }
  return {};
}

std::vector<Constant> ReadConstantTable(std::span<const uint32_t> tokens) {
  const auto ctab = FindComment(tokens, kCtab);
  std::vector<Constant> list;
  // Every offset inside the table is a byte offset from the start of this payload, the token just
  // after the four-character code.
  const size_t bytes = ctab.size() * 4;
  if (bytes < 28) return list;
  const auto* base = reinterpret_cast<const uint8_t*>(ctab.data());
  // Testing at > bytes first keeps bytes - at from wrapping. An out-of-range u32 read reports
  // false, and an out-of-range u16 read yields 0.
  auto u32 = [&](size_t at, uint32_t* v) {
    if (at > bytes || bytes - at < 4) return false;
    std::memcpy(v, base + at, 4);
    return true;
  };
  auto u16 = [&](size_t at) -> uint32_t {
    if (at > bytes || bytes - at < 2) return 0;
    uint16_t v;
    std::memcpy(&v, base + at, 2);
    return v;
  };
  uint32_t count = 0, info = 0;
  if (!u32(12, &count) || !u32(16, &info)) return list;
  // Entries are 20 bytes each and must all fit between info and the end. If they do not, the whole
  // table is rejected rather than cut short. The 64-bit product keeps a huge count from wrapping.
  if (info > bytes || uint64_t(count) * 20 > bytes - info) return {};
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = info + size_t(i) * 20;
    uint32_t nameOffset = 0, typeOffset = 0;
    u32(at, &nameOffset);
    u32(at + 12, &typeOffset);
    Constant c;
    // strnlen bounds the name by the payload end, so a name with no terminator stops at the last
    // byte. An out-of-range name offset leaves the name empty.
    if (nameOffset < bytes) {
      const char* name = reinterpret_cast<const char*>(base + nameOffset);
      c.name.assign(name, strnlen(name, bytes - nameOffset));
    }
    const uint32_t set = u16(at + 4);
    // An entry whose register set is above 3 (Sampler) is dropped entirely; the entries after it
    // are still read.
    if (set > 3) continue;
    c.set = RegisterSet(set);
    c.index = u16(at + 6);
    c.count = u16(at + 8);
    // The type record is read only when its 12 bytes lie inside the payload; otherwise the
    // Constant's defaults (scalar, 1x1, one element) stay. A class past Struct becomes Struct,
    // rows and columns are clamped to 1..4, and elements becomes at least 1.
    if (typeOffset + 12 <= bytes) {
      const uint32_t cls = u16(typeOffset);
      c.cls = cls <= uint32_t(ParameterClass::Struct) ? ParameterClass(cls) : ParameterClass::Struct;
      c.rows = std::clamp<uint32_t>(u16(typeOffset + 4), 1, 4);
      c.columns = std::clamp<uint32_t>(u16(typeOffset + 6), 1, 4);
      c.elements = std::max<uint32_t>(u16(typeOffset + 8), 1);
    }
    list.push_back(std::move(c));
  }
  return list;
}

// Only ever grows, and new slots start at zero. Float and int files take four components per
// register and the bool file one; samplers take nothing. PlaceConstant, the caller here, never
// asks for more than 4096 registers.
void Registers::Reserve(RegisterSet set, uint32_t registers) {
  switch (set) {
    case RegisterSet::Float4:
      if (floats.size() < registers * 4u) floats.resize(registers * 4u, 0.0f);
      break;
    case RegisterSet::Int4:
      if (ints.size() < registers * 4u) ints.resize(registers * 4u, 0);
      break;
    case RegisterSet::Bool:
      if (bools.size() < registers) bools.resize(registers, 0);
      break;
    case RegisterSet::Sampler:
      break;
  }
}

namespace {

// The registers one element of a member of a struct takes: a scalar or vector one, a matrix one per row
// (or per column when kept by columns), a struct the sum of its members'.
uint32_t RegistersPerElement(const Value& m, RegisterSet set) {
  // For example, a struct of a float4 and a two-element row-major float4x4 takes 1 + 4 * 2 = 9
  // registers per element.
  if (m.cls == ParameterClass::Object) return 0;
  if (m.cls == ParameterClass::Struct) {
    uint32_t n = 0;
    for (const auto& member : m.members) n += RegistersPerElement(member, set) * member.ElementCount();
    return n;
  }
  // In the bool set every component is its own register, so a 3x2 matrix takes 6.
  if (set == RegisterSet::Bool) return m.rows * m.columns;
  if (m.cls == ParameterClass::MatrixRows) return m.rows;
  if (m.cls == ParameterClass::MatrixColumns) return m.columns;
  return 1;
}

// A struct's members one after another, each from the register after the last one's, element by element
// of the struct array; the constant's register count bounds what is written.
void PlaceStruct(const Value& p, const Constant& c, Registers& regs, uint32_t depth) {
  // Caps recursion through nested structs at 8 levels.
  if (depth > 8) return;
  // reg counts registers from the constant's first one, and word counts positions in p.data. Both
  // carry on across the struct array's elements rather than restarting.
  uint32_t reg = 0, word = 0;
  for (uint32_t e = 0; e < p.ElementCount(); ++e) {
    for (const Value& m : p.members) {
      if (m.cls == ParameterClass::Object) continue;
      const uint32_t words = m.ElementWords() * m.ElementCount();
      const uint32_t registers = RegistersPerElement(m, c.set) * m.ElementCount();
      // Placement stops for good once the data runs out or the constant's registers are used up. A
      // member that only partly fits is cut short by part.count below.
      if (uint64_t(word) + words > p.data.size() || reg >= c.count) return;
      Value member = m;
      member.data.assign(p.data.begin() + word, p.data.begin() + word + words);
      // Each member is placed as a constant of its own, narrowed to its registers and shaped by
      // its own class. For example, with index 10 and count 5, a member at reg 3 needing 4
      // registers gets index 13 and count 2.
      Constant part = c;
      part.index = c.index + reg;
      part.count = std::min(registers, c.count - reg);
      part.cls = m.cls;
      part.rows = m.rows;
      part.columns = m.columns;
      if (m.cls == ParameterClass::Struct)
        PlaceStruct(member, part, regs, depth + 1);
      else
        PlaceConstant(member, part, regs);
      word += words;
      reg += registers;
    }
  }
}

}  // namespace

// Samplers and objects get no registers here, and structs are split into their members first.
void PlaceConstant(const Value& p, const Constant& c, Registers& regs) {
  if (c.set == RegisterSet::Sampler || p.cls == ParameterClass::Object) return;
  if (p.cls == ParameterClass::Struct) {
    PlaceStruct(p, c, regs, 0);
    return;
  }
  const uint32_t stride = c.set == RegisterSet::Bool ? 1 : 4;
  // The end is computed in 64 bits so that index + count cannot wrap. A constant ending past 4096
  // registers is skipped whole, and nothing of it is written.
  const uint64_t last = uint64_t(c.index) + c.count;
  if (last > kMaxComponents / 4) return;
  regs.Reserve(c.set, uint32_t(last));
  // Converts one stored 32-bit word by the parameter's type: float bits, a signed int, or, for any
  // other type, 1 when nonzero.
  auto number = [&](uint32_t word) -> double {
    switch (p.type) {
      case ParameterType::Float: {
        float f;
        std::memcpy(&f, &word, 4);
        return f;
      }
      case ParameterType::Int:
        return double(int32_t(word));
      default:
        return word ? 1.0 : 0.0;
    }
  };
  auto put = [&](uint32_t component, uint32_t word) {
    const uint32_t at = c.index * stride + component;
    // Components past the constant's registers are dropped silently. Int registers take the value
    // rounded to nearest, and bool registers take nonzero as true.
    if (at >= (c.index + c.count) * stride) return;
    switch (c.set) {
      case RegisterSet::Float4:
        regs.floats[at] = float(number(word));
        break;
      case RegisterSet::Int4:
        regs.ints[at] = int32_t(std::lrint(number(word)));
        break;
      case RegisterSet::Bool:
        regs.bools[at] = number(word) != 0.0;
        break;
      default:
        break;
    }
  };
  // A non-matrix element fills consecutive components and each element starts a new register. In a
  // float or int file, a float3 array puts element e in register e's x, y and z and leaves w
  // alone; reg then advances by (perElement + 3) / 4. In the bool file every word is its own
  // register.
  const uint32_t perElement = p.rows * p.columns;
  const bool matrix = p.cls == ParameterClass::MatrixRows || p.cls == ParameterClass::MatrixColumns;
  uint32_t reg = 0;  // register of the current element, relative to the constant
  for (uint32_t e = 0; e < p.ElementCount() && reg < c.count; ++e) {
    const uint32_t* data = p.data.data() + size_t(e) * perElement;
    if (size_t(e + 1) * perElement > p.data.size()) break;
    if (!matrix) {
      for (uint32_t i = 0; i < perElement; ++i) {
        if (stride == 1)
          put(reg + i, data[i]);
        else
          put(reg * 4 + (i % 4) + (i / 4) * 4, data[i]);
      }
      reg += stride == 1 ? perElement : (perElement + 3) / 4;
      continue;
    }
    // m(r, k): row r, column k of the parameter's matrix, whatever order it is stored in.
    auto m = [&](uint32_t r, uint32_t k) {
      return p.cls == ParameterClass::MatrixRows ? data[r * p.columns + k] : data[k * p.rows + r];
    };
    // The register order follows the constant's class, while the element's storage order follows
    // the parameter's. For example, a row-stored 2x3 matrix placed in a by-columns float constant
    // takes 3 registers: register a holds column a's 2 values in x and y. In the bool file
    // component (a, b) goes to register reg + a * minors + b.
    const bool byColumns = c.cls == ParameterClass::MatrixColumns;
    const uint32_t majors = byColumns ? p.columns : p.rows, minors = byColumns ? p.rows : p.columns;
    for (uint32_t a = 0; a < majors; ++a)
      for (uint32_t b = 0; b < minors; ++b) {
        const uint32_t word = byColumns ? m(b, a) : m(a, b);
        if (stride == 1)
          put(reg + a * minors + b, word);
        else
          put((reg + a) * 4 + b, word);
      }
    // Each element uses majors registers in a four-component file, or every component in the bool
    // file.
    reg += stride == 1 ? majors * minors : majors;
  }
}

// The whole stream is itself the preshader, its first token being skipped as a version token, just
// as for the PRES payload in FromShader.
std::optional<Preshader> Preshader::FromExpression(std::span<const uint32_t> tokens, std::string* error) {
  return Parse(tokens, error);
}

std::optional<Preshader> Preshader::FromShader(std::span<const uint32_t> shaderTokens, std::string* error) {
  const auto pres = FindComment(shaderTokens, kPres);
  // An empty error alongside nullopt tells "this shader has no preshader" apart from a parse
  // failure.
  if (pres.empty()) {
    if (error) error->clear();
    return std::nullopt;
  }
  return Parse(pres, error);
}

std::optional<Preshader> Preshader::Parse(std::span<const uint32_t> tokens, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Preshader> {
    if (error) *error = why;
    return std::nullopt;
  };
  // A stream with tokens but none of the comments still parses, into a preshader with no inputs
  // and no code.
  if (tokens.empty()) return fail("an empty expression");
  Preshader p;
  // The CLIT payload is a count followed by that many doubles, two tokens each, copied byte for
  // byte. For example, a count of 3 needs 7 payload tokens. The 64-bit product keeps a huge count
  // from passing the check by wrapping.
  if (auto clit = FindComment(tokens, kClit); !clit.empty()) {
    const uint32_t count = clit[0];
    if (uint64_t(count) * 2 > clit.size() - 1) return fail("the expression's literals run past its end");
    p.literals_.resize(count);
    if (count) std::memcpy(p.literals_.data(), clit.data() + 1, size_t(count) * 8);
  }
  // Only float constants size the scratch constant file: the largest (index + count) * 4. For
  // example, an input at c2 with 3 registers needs 20 components. Inputs in other sets are kept
  // but never placed by Run.
  p.inputs_ = ReadConstantTable(tokens);
  for (const auto& c : p.inputs_) {
    if (c.set != RegisterSet::Float4) continue;
    const uint64_t end = (uint64_t(c.index) + c.count) * 4;
    if (end > kMaxComponents)
      return fail("the expression reads constant register " + std::to_string(c.index));
    p.constComponents_ = std::max<uint32_t>(p.constComponents_, uint32_t(end));
  }
  // A preshader without code is valid; a run of it writes nothing.
  const auto code = FindComment(tokens, kFxlc);
  if (code.empty()) return p;  // nothing to run
  size_t at = 0;
  // Every token is taken through next, so truncated code fails the parse instead of reading past
  // the payload.
  auto next = [&](uint32_t* v) {
    if (at >= code.size()) return false;
    *v = code[at++];
    return true;
  };
  // An operand is a relative flag (0 or 1), then, only when the flag is 1, an index table and
  // offset, then the table and offset. Both table numbers must lie in 1..7. When the flag is 0,
  // indexTable stays 0.
  auto operand = [&](Operand* o) {
    uint32_t relative = 0;
    if (!next(&relative) || relative > 1) return false;
    if (relative && (!next(&o->indexTable) || !next(&o->indexOffset))) return false;
    if (!next(&o->table) || !next(&o->offset)) return false;
    if (o->table < kImmediate || o->table > kTemp ||
        (relative && (o->indexTable < kImmediate || o->indexTable > kTemp)))
      return false;
    // A bool output register holds one component, so its offset is divided by 4 into a register
    // number, which is also its component index in out.bools.
    if (o->table == kOutBool) o->offset /= 4;
    return o->offset < kMaxComponents && o->indexOffset < kMaxComponents;
  };
  uint32_t count = 0;
  // Each instruction takes more than one token, so a count above the code's length cannot fit and
  // is rejected before any instruction is built.
  if (!next(&count) || count > code.size()) return fail("the expression's instruction count is past its end");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t raw = 0, inputs = 0;
    if (!next(&raw) || !next(&inputs))
      return fail("the expression ends inside instruction " + std::to_string(i));
    Instruction ins;
    // Bits 20..30 carry the opcode, the low 16 bits the component count (1..4), and bit 31 the
    // scalar flag. With that flag, the first input's component 0 is used for every output
    // component.
    ins.opcode = (raw & 0x7FF00000u) >> 20;
    ins.components = raw & 0xFFFF;
    ins.scalar = (raw & 0x80000000u) != 0;
    if (ins.components < 1 || ins.components > 4)
      return fail("an instruction of " + std::to_string(ins.components) + " components");
    if (!FindOp(ins.opcode, inputs)) {
      char buffer[80];
      std::snprintf(buffer, sizeof buffer, "unknown expression instruction %03x with %u inputs", ins.opcode,
                    inputs);
      return fail(buffer);
    }
    ins.inputs.resize(inputs);
    for (auto& in : ins.inputs)
      if (!operand(&in)) return fail("a malformed operand in instruction " + std::to_string(i));
    // Results cannot be relatively addressed, and tables 1 to 3 may only be read.
    if (!operand(&ins.output) || ins.output.indexTable != 0)
      return fail("a malformed result in instruction " + std::to_string(i));
    if (ins.output.table == kImmediate || ins.output.table == kConst || ins.output.table == kInput)
      return fail("instruction " + std::to_string(i) + " writes to an input");
    // The highest temp component written sizes Run's scratch temps. A temp read beyond it gives 0.
    if (ins.output.table == kTemp)
      p.tempComponents_ = std::max<uint32_t>(p.tempComponents_, ins.output.offset + ins.components);
    p.code_.push_back(std::move(ins));
  }
  return p;
}

// at reads one component from a table, and any offset past that file's current size reads 0.
// Tables not listed in the switch read 0 too.
double Preshader::Read(const std::vector<double>& temps, const std::vector<float>& consts,
                       const Registers& out, const Operand& o, uint32_t component) const {
  auto at = [&](uint32_t table, uint64_t offset) -> double {
    switch (table) {
      case kImmediate:
        return offset < literals_.size() ? literals_[offset] : 0.0;
      case kConst:
        return offset < consts.size() ? consts[offset] : 0.0;
      case kOutFloat:
        return offset < out.floats.size() ? out.floats[offset] : 0.0;
      case kOutInt:
        return offset < out.ints.size() ? out.ints[offset] : 0.0;
      case kOutBool:
        return offset < out.bools.size() ? out.bools[offset] : 0.0;
      case kTemp:
        return offset < temps.size() ? temps[offset] : 0.0;
      default:
        return 0.0;
    }
  };
  // A relative index reads one component, rounds it to the nearest integer and scales it by the
  // target table's components per register. For example, an index of 2.4 into the constant file
  // gives base 8, so offset 1, component 0 reads component 9. A non-finite or out-of-range index,
  // or a negative final offset, reads 0.
  int64_t base = 0;
  if (o.indexTable) {
    const double index = at(o.indexTable, o.indexOffset);
    if (!std::isfinite(index) || std::fabs(index) > kMaxComponents) return 0.0;
    base = std::lrint(index) * ComponentsPerRegister(o.table);
  }
  const int64_t offset = base + o.offset + component;
  return offset < 0 ? 0.0 : at(o.table, uint64_t(offset));
}

// Scratch files are thread_local and only reassigned, so a steady run reuses their capacity. The
// out files keep whatever they held, apart from the components this run writes.
void Preshader::Run(const ParameterLookup& parameters, Registers& out) const {
  // Scratch kept by the thread: a pass is worked out before every draw whose values changed, and a run
  // then allocates nothing.
  thread_local std::vector<float> consts;
  thread_local Registers in;
  thread_local std::vector<double> temps;
  // Constants start at zero on every run, so a parameter the lookup does not find, or a null
  // lookup, leaves its registers at 0.
  consts.assign(constComponents_, 0.0f);
  in.floats.clear();
  for (const auto& c : inputs_) {
    if (c.set != RegisterSet::Float4) continue;
    if (const Value* v = parameters ? parameters(c.name) : nullptr) PlaceConstant(*v, c, in);
  }
  // Only the declared constant components are copied; anything PlaceConstant wrote beyond them is
  // ignored.
  std::copy_n(in.floats.begin(), std::min(in.floats.size(), consts.size()), consts.begin());
  temps.assign(tempComponents_, 0.0);
  for (const auto& ins : code_) {
    // Outputs go where the instruction says, reserving the register file as needed.
    const uint32_t lastOut = ins.output.offset + ins.components;
    // The output file grows to hold this instruction's components, rounded up to whole registers
    // for float and int. For example, offset 5 with 3 components becomes size 8, and offset 6 with
    // 3 becomes 12. Earlier contents stay.
    if (ins.output.table == kOutFloat && out.floats.size() < lastOut)
      out.floats.resize((lastOut + 3) & ~3u, 0.0f);
    if (ins.output.table == kOutInt && out.ints.size() < lastOut) out.ints.resize((lastOut + 3) & ~3u, 0);
    if (ins.output.table == kOutBool && out.bools.size() < lastOut) out.bools.resize(lastOut, 0);
    auto write = [&](uint32_t component, double v) {
      const uint32_t o = ins.output.offset + component;
      switch (ins.output.table) {
        case kOutFloat:
          out.floats[o] = float(v);
          break;
        case kOutInt:
          // An int result is clamped to the int32 range and then truncated toward zero. NaN and
          // infinity give 0.
          out.ints[o] = std::isfinite(v) ? int32_t(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
          break;
        case kOutBool:
          out.bools[o] = v != 0.0;
          break;
        case kTemp:
          temps[o] = v;
          break;
        default:
          break;
      }
    };
    const uint32_t n = ins.components;
    // With the scalar flag, the first input is read at component 0 for every output component; the
    // other inputs follow j.
    auto arg = [&](size_t k, uint32_t j) {
      return Read(temps, consts, out, ins.inputs[k], ins.scalar && k == 0 ? 0 : j);
    };
    // The dot forms write a single component. dot multiplies the first n components of its two
    // inputs. dotswiz splits its inputs into halves and reads component 0 of each: with 6 inputs
    // it sums in0*in3 + in1*in4 + in2*in5.
    if (ins.opcode == 0x500 || ins.opcode == 0x70e || ins.opcode == 0x70f) {
      const uint32_t width = ins.opcode == 0x500 ? n : uint32_t(ins.inputs.size() / 2);
      double sum = 0.0;
      for (uint32_t j = 0; j < width; ++j)
        sum += ins.opcode == 0x500 ? arg(0, j) * arg(1, j)
                                   : Read(temps, consts, out, ins.inputs[j], 0) *
                                         Read(temps, consts, out, ins.inputs[j + width], 0);
      write(0, sum);
      continue;
    }
    double results[4];
    for (uint32_t j = 0; j < n; ++j) {
      // Inputs an instruction does not have read as 0.
      const double a = ins.inputs.size() > 0 ? arg(0, j) : 0.0;
      const double b = ins.inputs.size() > 1 ? arg(1, j) : 0.0;
      const double c = ins.inputs.size() > 2 ? arg(2, j) : 0.0;
      double r = 0.0;
      switch (ins.opcode) {
        case 0x100:
          r = a;
          break;
        case 0x101:
          r = -a;
          break;
        case 0x103:
          r = 1.0 / a;
          break;
        case 0x104:
          r = a - std::floor(a);
          break;
        case 0x105:
          r = std::exp2(a);
          break;
        case 0x106:
          // log works on the absolute value and gives 0 rather than minus infinity for 0.
          r = std::fabs(a) == 0.0 ? 0.0 : std::log2(std::fabs(a));
          break;
        case 0x107:
          // rsq also works on the absolute value, so a negative input gives a finite result; 0
          // gives infinity.
          r = std::fabs(a) == 0.0 ? INFINITY : 1.0 / std::sqrt(std::fabs(a));
          break;
        case 0x108:
          r = std::sin(a);
          break;
        case 0x109:
          r = std::cos(a);
          break;
        case 0x10a:
          r = std::asin(a);
          break;
        case 0x10b:
          r = std::acos(a);
          break;
        case 0x10c:
          r = std::atan(a);
          break;
        case 0x200:
          r = std::fmin(a, b);
          break;
        case 0x201:
          r = std::fmax(a, b);
          break;
        case 0x202:
          r = a < b ? 1.0 : 0.0;
          break;
        case 0x203:
          r = a >= b ? 1.0 : 0.0;
          break;
        case 0x204:
          r = a + b;
          break;
        case 0x205:
          r = a * b;
          break;
        case 0x206:
          r = std::atan2(a, b);
          break;
        case 0x208:
          // Division by 0 gives 0 here, unlike rcp above, where 1.0 / 0 follows IEEE and gives
          // infinity.
          r = b != 0.0 ? a / b : 0.0;
          break;
        case 0x300:
          // cmp chooses b when a is at least 0, so -0.0 chooses b as well. movc below chooses b
          // for any nonzero a, NaN included.
          r = a >= 0.0 ? b : c;
          break;
        case 0x301:
          r = a != 0.0 ? b : c;
          break;
        default:
          break;
      }
      results[j] = r;
    }
    // All components are read before any is written, so an instruction may overwrite its own input.
    for (uint32_t j = 0; j < n; ++j) write(j, results[j]);
  }
}

// The float file starts zeroed with at least one whole register, so results the code never writes
// come back as 0. Anything past count is then cut off.
std::vector<float> Preshader::Evaluate(const ParameterLookup& parameters, uint32_t count) const {
  Registers out;
  out.floats.assign(std::max<uint32_t>(count, 4), 0.0f);
  Run(parameters, out);
  out.floats.resize(count);
  return out.floats;
}

// The same as above, with a thread_local output file reused between calls, so nothing is allocated
// once it has grown.
void Preshader::Evaluate(const ParameterLookup& parameters, std::span<float> results) const {
  thread_local Registers out;
  out.floats.assign(std::max<size_t>(results.size(), 4), 0.0f);
  Run(parameters, out);
  std::copy_n(out.floats.begin(), results.size(), results.begin());
}

// An immediate operand prints as its literal values in parentheses, and any other operand as a
// table prefix, a register number (offset / components per register) and swizzle letters from the
// offset. For example, a constant at offset 6 with 2 components prints "c1.zw". A relative index
// adds "[table n.comp]", and bool registers print no swizzle.
std::string Preshader::Disassemble() const {
  static const char* kTables[] = {"?", "imm", "c", "v", "oc", "ob", "oi", "r"};
  auto operand = [&](const Operand& o, uint32_t components) {
    std::string s;
    if (o.table == kImmediate && !o.indexTable) {
      s = "(";
      for (uint32_t j = 0; j < components; ++j) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%g", j ? ", " : "",
                      o.offset + j < literals_.size() ? literals_[o.offset + j] : 0.0);
        s += buffer;
      }
      return s + ")";
    }
    const uint32_t per = ComponentsPerRegister(o.table);
    s = std::string(kTables[o.table]) + std::to_string(o.offset / per);
    if (o.indexTable)
      s += "[" + std::string(kTables[o.indexTable]) +
           std::to_string(o.indexOffset / ComponentsPerRegister(o.indexTable)) + "." +
           "xyzw"[o.indexOffset % ComponentsPerRegister(o.indexTable)] + "]";
    if (per == 4) {
      s += ".";
      for (uint32_t j = 0; j < components; ++j) s += "xyzw"[(o.offset + j) % 4];
    }
    return s;
  };
  std::string text;
  for (const auto& ins : code_) {
    // Dot results print one component, and so do dotswiz inputs and a scalar first input;
    // everything else prints the instruction's component count.
    const OpInfo* op = FindOp(ins.opcode, uint32_t(ins.inputs.size()));
    const bool dot = ins.opcode == 0x500 || ins.opcode == 0x70e || ins.opcode == 0x70f;
    text += std::string(op ? op->name : "?") + " " + operand(ins.output, dot ? 1 : ins.components);
    for (size_t k = 0; k < ins.inputs.size(); ++k)
      text +=
          ", " + operand(ins.inputs[k], ins.opcode == 0x70e || ins.opcode == 0x70f || (ins.scalar && k == 0)
                                            ? 1
                                            : ins.components);
    text += "\n";
  }
  return text;
}

}  // namespace gk::gfx::fx
