/*
 * Turns an ExprNode tree into a preshader token stream and builds the constant-table comment block
 * that stream carries. Writer goes through the tree depth first, giving each distinct literal a
 * slot in a table of doubles, each distinct parameter its own four-component register and each
 * operation's result a new temporary, encoding instructions as it goes. Tokens then assembles the
 * version word, a constant table naming the parameters, a block of literals, a block of code and a
 * closing word. Fold evaluates the same operations on doubles, giving a value for any tree without
 * parameters. Unknown operations are reported through the callback and writing carries on.
 */
#include "platform/gfx/fx/ExpressionWriter.h"

#include <cmath>
#include <cstring>
#include <map>

namespace gk::gfx::fx {
namespace {

constexpr uint32_t kVersion = 0x46580200;  // "FX" 2.0
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// A block tagged by fourcc; the length in the upper 16 bits counts the fourcc word plus the
// payload.
std::vector<uint32_t> Comment(uint32_t fourcc, const std::vector<uint32_t>& payload) {
  std::vector<uint32_t> out;
  out.push_back(uint32_t(payload.size() + 1) << 16 | 0xFFFE);
  out.push_back(fourcc);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// One Writer builds one expression; its tables only grow, so it is not reused.
class Writer {
 public:
  Writer(const EffectBinary& fx, const std::function<void(const std::string&)>& error)
      : fx_(fx), error_(error) {}

  std::vector<uint32_t> Tokens(const ExprNode& e) {
    const Operand result = Emit(e);
    // The result is moved to operand table 4, offset 0, as the last instruction; the literal table
    // is then padded with zeros to a multiple of four.
    Instruction(0x100, {result}, {4, 0});
    while (literals_.size() % 4) literals_.push_back(0.0);
    std::vector<uint32_t> out{kVersion};
    std::vector<Constant> constants;
    // Parameters are listed in name order, each with the register it was given when first met, one
    // register each.
    for (const auto& [name, reg] : parameters_) {
      Constant c;
      c.name = name;
      c.index = reg;
      c.count = 1;
      constants.push_back(c);
    }
    const auto ctab = ConstantTableComment(constants, kVersion);
    out.insert(out.end(), ctab.begin(), ctab.end());
    // The literal block starts with its count, then each double as two 32-bit words.
    std::vector<uint32_t> clit{uint32_t(literals_.size())};
    for (double d : literals_) {
      uint32_t w[2];
      std::memcpy(w, &d, 8);
      clit.insert(clit.end(), {w[0], w[1]});
    }
    const auto c1 = Comment(FourCC("CLIT"), clit);
    out.insert(out.end(), c1.begin(), c1.end());
    // The code block starts with the instruction count.
    std::vector<uint32_t> fxlc{count_};
    fxlc.insert(fxlc.end(), code_.begin(), code_.end());
    const auto c2 = Comment(FourCC("FXLC"), fxlc);
    out.insert(out.end(), c2.begin(), c2.end());
    out.push_back(0x0000FFFF);
    return out;
  }

 private:
  struct Operand {
    uint32_t table, offset;
  };

  // Temporaries are never reused: each operation takes the next four-component slot.
  Operand Temp() { return {7, temps_++ * 4}; }

  // Encoded as the opcode shifted left 20 with a low 1, the input count, then three words (0,
  // table, offset) per input and for the output.
  void Instruction(uint32_t opcode, const std::vector<Operand>& inputs, Operand output) {
    code_.push_back(opcode << 20 | 1);
    code_.push_back(uint32_t(inputs.size()));
    for (const auto& in : inputs) code_.insert(code_.end(), {0u, in.table, in.offset});
    code_.insert(code_.end(), {0u, output.table, output.offset});
    ++count_;
  }
  Operand Op(uint32_t opcode, const std::vector<Operand>& inputs) {
    const Operand t = Temp();
    Instruction(opcode, inputs, t);
    return t;
  }

  Operand Emit(const ExprNode& e) {
    switch (e.kind) {
      case ExprNode::Literal_: {
        // Equal literals share one slot; offsets in table 1 count doubles.
        for (size_t i = 0; i < literals_.size(); ++i)
          if (literals_[i] == e.value) return {1, uint32_t(i)};
        literals_.push_back(e.value);
        return {1, uint32_t(literals_.size() - 1)};
      }
      case ExprNode::Parameter_: {
        // A name already seen keeps its register; offsets in table 2 count components, four per
        // register.
        auto [it, added] = parameters_.emplace(e.name, uint32_t(parameters_.size()));
        return {2, it->second * 4};
      }
      case ExprNode::Op_:
        break;
    }
    // Arguments are written before the operation, so their instructions come first.
    std::vector<Operand> a;
    for (const auto& arg : e.args) a.push_back(Emit(arg));
    const std::string& n = e.name;
    if (n == "+") return Op(0x204, a);
    // Subtraction is addition of the second operand negated, and division is multiplication by its
    // reciprocal.
    if (n == "-") return Op(0x204, {a[0], Op(0x101, {a[1]})});
    if (n == "*") return Op(0x205, a);
    if (n == "/") return Op(0x205, {a[0], Op(0x103, {a[1]})});
    if (n == "<") return Op(0x202, a);
    if (n == ">=") return Op(0x203, a);
    // Greater-than and less-or-equal reuse the less-than and greater-or-equal opcodes with the
    // operands swapped.
    if (n == ">") return Op(0x202, {a[1], a[0]});
    if (n == "<=") return Op(0x203, {a[1], a[0]});
    if (n == "neg") return Op(0x101, a);
    if (n == "sin") return Op(0x108, a);
    if (n == "cos") return Op(0x109, a);
    if (n == "frac") return Op(0x104, a);
    if (n == "rcp") return Op(0x103, a);
    if (n == "rsqrt") return Op(0x107, a);
    // Square root is written as the reciprocal of the reciprocal square root.
    if (n == "sqrt") return Op(0x103, {Op(0x107, a)});
    if (n == "exp2") return Op(0x105, a);
    if (n == "log2") return Op(0x106, a);
    if (n == "min") return Op(0x200, a);
    if (n == "max") return Op(0x201, a);
    // abs is the larger of x and -x.
    if (n == "abs") return Op(0x201, {a[0], Op(0x101, a)});
    if (n == "saturate") {
      // saturate clamps to [0, 1] through max with 0, then min with 1, using two shared literals.
      const Operand zero = Emit(ExprNode::Literal(0.0)), one = Emit(ExprNode::Literal(1.0));
      return Op(0x200, {Op(0x201, {a[0], zero}), one});
    }
    // Writing continues with the first argument (or literal slot 0) as the result, so one bad
    // operation yields one reported error.
    error_("unknown operation " + n);
    return a.empty() ? Operand{1, 0} : a[0];
  }

  const EffectBinary& fx_;
  const std::function<void(const std::string&)>& error_;
  std::vector<double> literals_;
  std::map<std::string, uint32_t> parameters_;
  std::vector<uint32_t> code_;
  uint32_t count_ = 0, temps_ = 0;
};

}  // namespace

ExprNode ExprNode::Literal(double v) {
  ExprNode e;
  e.kind = Literal_, e.value = v;
  return e;
}
ExprNode ExprNode::Parameter(std::string name) {
  ExprNode e;
  e.kind = Parameter_, e.name = std::move(name);
  return e;
}
ExprNode ExprNode::Op(std::string op, std::vector<ExprNode> args) {
  ExprNode e;
  e.kind = Op_, e.name = std::move(op), e.args = std::move(args);
  return e;
}
// True only for the named one-argument functions with exactly one argument and for min or max with
// two; a known name with the wrong count is false.
bool ExprNode::IsFunction(std::string_view name, size_t arguments) {
  static const char* kOne[] = {"sin",   "cos",  "frac", "abs",  "rcp",
                               "rsqrt", "sqrt", "exp2", "log2", "saturate"};
  for (const char* f : kOne)
    if (name == f) return arguments == 1;
  return (name == "min" || name == "max") && arguments == 2;
}

// Nullopt when any parameter or unknown operation occurs; arguments are assumed to match the
// operation's count, as a[1] is read unchecked.
std::optional<double> Fold(const ExprNode& e) {
  if (e.kind == ExprNode::Literal_) return e.value;
  if (e.kind == ExprNode::Parameter_) return std::nullopt;
  std::vector<double> a;
  for (const auto& arg : e.args) {
    auto v = Fold(arg);
    if (!v) return std::nullopt;
    a.push_back(*v);
  }
  const std::string& n = e.name;
  if (n == "+") return a[0] + a[1];
  if (n == "-") return a[0] - a[1];
  if (n == "*") return a[0] * a[1];
  // Division as multiplication by the reciprocal, matching the written code.
  if (n == "/") return a[0] * (1.0 / a[1]);
  if (n == "<") return a[0] < a[1] ? 1.0 : 0.0;
  if (n == ">=") return a[0] >= a[1] ? 1.0 : 0.0;
  if (n == ">") return a[0] > a[1] ? 1.0 : 0.0;
  if (n == "<=") return a[0] <= a[1] ? 1.0 : 0.0;
  if (n == "neg") return -a[0];
  if (n == "sin") return std::sin(a[0]);
  if (n == "cos") return std::cos(a[0]);
  if (n == "frac") return a[0] - std::floor(a[0]);
  if (n == "abs") return std::fabs(a[0]);
  if (n == "rcp") return 1.0 / a[0];
  // rsqrt, sqrt and log2 take the absolute value first, so sqrt(-4) folds to 2.
  if (n == "rsqrt") return 1.0 / std::sqrt(std::fabs(a[0]));
  if (n == "sqrt") return std::sqrt(std::fabs(a[0]));
  if (n == "exp2") return std::exp2(a[0]);
  if (n == "log2") return std::log2(std::fabs(a[0]));
  if (n == "min") return std::fmin(a[0], a[1]);
  if (n == "max") return std::fmax(a[0], a[1]);
  if (n == "saturate") return std::fmin(std::fmax(a[0], 0.0), 1.0);
  return std::nullopt;
}

// Builds the preshader tokens for one expression; errors go to the callback and tokens are still
// returned.
std::vector<uint32_t> Expression(const ExprNode& e, const EffectBinary& effect,
                                 const std::function<void(const std::string&)>& error) {
  return Writer(effect, error).Tokens(e);
}

// Layout: a 28-byte header, a 20-byte record per constant, a 16-byte type record per constant,
// then the strings; all offsets count from the header. With two constants the records sit at 28
// and 48, the type records at 68 and 84, and strings begin at 100.
std::vector<uint32_t> ConstantTableComment(const std::vector<Constant>& constants, uint32_t version) {
  // Header, then the constant records, their type records and the strings, offsets from the header.
  std::vector<uint8_t> bytes(28 + constants.size() * 20 + constants.size() * 16);
  // Both writers take bytes.data() at each call, so writing after string() has grown the vector
  // lands in the current storage.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint32_t v) {
    const uint16_t s = uint16_t(v);
    std::memcpy(bytes.data() + at, &s, 2);
  };
  auto string = [&](const std::string& s) {
    const uint32_t at = uint32_t(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return at;
  };
  // Header words: its own size, a string offset, the version, the constant count, where the
  // records start, 0, and a second string offset.
  put32(0, 28);
  put32(4, string("glimmerkit"));
  put32(8, version);
  put32(12, uint32_t(constants.size()));
  put32(16, 28);
  put32(20, 0);
  put32(24, string("fx_2_0"));
  for (size_t i = 0; i < constants.size(); ++i) {
    const Constant& c = constants[i];
    // info is this constant's record and type its type record, both inside the space reserved at
    // the start.
    const size_t info = 28 + i * 20, type = 28 + constants.size() * 20 + i * 16;
    put32(info, string(c.name));
    put16(info + 4, uint32_t(c.set));
    put16(info + 6, c.index);
    put16(info + 8, c.count);
    put32(info + 12, uint32_t(type));
    put32(info + 16, 0);
    put16(type, uint32_t(c.cls));
    // Every type record says float whatever the constant is; the 16-bit fields keep only the low
    // bits of their values.
    put16(type + 2, uint32_t(ParameterType::Float));
    put16(type + 4, c.rows);
    put16(type + 6, c.columns);
    put16(type + 8, c.elements);
    put16(type + 10, 0);
  }
  while (bytes.size() % 4) bytes.push_back(0);
  // Padded to whole words before being copied into the payload.
  std::vector<uint32_t> payload(bytes.size() / 4);
  std::memcpy(payload.data(), bytes.data(), bytes.size());
  return Comment(FourCC("CTAB"), payload);
}

}  // namespace gk::gfx::fx
