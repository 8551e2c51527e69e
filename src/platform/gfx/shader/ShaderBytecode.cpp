/*
 * Parses Direct3D 9 shader token streams into Instruction lists, checking every length, count and
 * offset against the buffer, and builds the CTAB comment that names constants by register.
 * ReadBytecode validates the version token, then walks the tokens one instruction at a time.
 * Comments are skipped, except that the first CTAB is handed to ReadConstantTable. Other opcodes
 * get their expected operand counts from OperandCounts, which looks them up in kOps through FindOp
 * and adjusts them for the shader model. ConstantTableComment writes the same header and 20-byte
 * entry layout that ReadConstantTable reads.
 */
#include "platform/gfx/shader/ShaderBytecode.h"

#include <algorithm>
#include <cstring>

namespace gk::gfx::shader {
namespace {

// One row of the opcode table: the assembly name and how many destination and source operand
// tokens the opcode takes.
struct OpInfo {
  uint16_t opcode;
  const char* name;
  int8_t dst, src;
};

// Operand counts of the 2.0 and 3.0 models; the few that differ elsewhere are handled in OperandCounts.
constexpr OpInfo kOps[] = {
    {kNop, "nop", 0, 0},
    {kMov, "mov", 1, 1},
    {kAdd, "add", 1, 2},
    {kSub, "sub", 1, 2},
    {kMad, "mad", 1, 3},
    {kMul, "mul", 1, 2},
    {kRcp, "rcp", 1, 1},
    {kRsq, "rsq", 1, 1},
    {kDp3, "dp3", 1, 2},
    {kDp4, "dp4", 1, 2},
    {kMin, "min", 1, 2},
    {kMax, "max", 1, 2},
    {kSlt, "slt", 1, 2},
    {kSge, "sge", 1, 2},
    {kExp, "exp", 1, 1},
    {kLog, "log", 1, 1},
    {kLit, "lit", 1, 1},
    {kDst, "dst", 1, 2},
    {kLrp, "lrp", 1, 3},
    {kFrc, "frc", 1, 1},
    {kM4x4, "m4x4", 1, 2},
    {kM4x3, "m4x3", 1, 2},
    {kM3x4, "m3x4", 1, 2},
    {kM3x3, "m3x3", 1, 2},
    {kM3x2, "m3x2", 1, 2},
    {kCall, "call", 0, 1},
    {kCallNz, "callnz", 0, 2},
    {kLoop, "loop", 0, 2},
    {kRet, "ret", 0, 0},
    {kEndLoop, "endloop", 0, 0},
    {kLabel, "label", 0, 1},
    {kDcl, "dcl", 1, 0},
    {kPow, "pow", 1, 2},
    {kCrs, "crs", 1, 2},
    {kSgn, "sgn", 1, 3},
    {kAbs, "abs", 1, 1},
    {kNrm, "nrm", 1, 1},
    {kSinCos, "sincos", 1, 3},
    {kRep, "rep", 0, 1},
    {kEndRep, "endrep", 0, 0},
    {kIf, "if", 0, 1},
    {kIfc, "ifc", 0, 2},
    {kElse, "else", 0, 0},
    {kEndIf, "endif", 0, 0},
    {kBreak, "break", 0, 0},
    {kBreakC, "breakc", 0, 2},
    {kMova, "mova", 1, 1},
    {kDefB, "defb", 1, 0},
    {kDefI, "defi", 1, 0},
    {kTexCoord, "texcoord", 1, 0},
    {kTexKill, "texkill", 1, 0},
    {kTex, "texld", 1, 2},
    {kTexBem, "texbem", 1, 1},
    {kTexBemL, "texbeml", 1, 1},
    {kTexReg2Ar, "texreg2ar", 1, 1},
    {kTexReg2Gb, "texreg2gb", 1, 1},
    {kTexM3x2Pad, "texm3x2pad", 1, 1},
    {kTexM3x2Tex, "texm3x2tex", 1, 1},
    {kTexM3x3Pad, "texm3x3pad", 1, 1},
    {kTexM3x3Tex, "texm3x3tex", 1, 1},
    {kTexM3x3Spec, "texm3x3spec", 1, 2},
    {kTexM3x3VSpec, "texm3x3vspec", 1, 1},
    {kExpP, "expp", 1, 1},
    {kLogP, "logp", 1, 1},
    {kCnd, "cnd", 1, 3},
    {kDef, "def", 1, 0},
    {kTexReg2Rgb, "texreg2rgb", 1, 1},
    {kTexDp3Tex, "texdp3tex", 1, 1},
    {kTexM3x2Depth, "texm3x2depth", 1, 1},
    {kTexDp3, "texdp3", 1, 1},
    {kTexM3x3, "texm3x3", 1, 1},
    {kTexDepth, "texdepth", 1, 0},
    {kCmp, "cmp", 1, 3},
    {kBem, "bem", 1, 2},
    {kDp2Add, "dp2add", 1, 3},
    {kDsx, "dsx", 1, 1},
    {kDsy, "dsy", 1, 1},
    {kTexLdd, "texldd", 1, 4},
    {kSetP, "setp", 1, 2},
    {kTexLdl, "texldl", 1, 2},
    {kBreakP, "breakp", 0, 1},
    {kPhase, "phase", 0, 0},
};

// Linear search over kOps, returning nullptr for any opcode not in the table, including
// kReserved0, kComment and kEnd, so OperandCounts and OpcodeName treat those as unknown.
const OpInfo* FindOp(uint32_t opcode) {
  for (const OpInfo& op : kOps) {
    if (op.opcode == opcode) return &op;
  }
  return nullptr;
}

// The register type is split across the token: bits 28-30 give its low three bits and bits 11-12
// its high two. For Predicate (19), bits 28-30 hold 3 and bit 12 is set, giving 3 | 16 = 19.
uint32_t RegType(uint32_t token) {
  return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}

// Formats a token index in decimal as "token <n>" for error messages.
std::string Hex(size_t offset) {
  return "token " + std::to_string(offset);
}

}  // namespace

// Falls back to the number for opcodes outside kOps, so error text can name any opcode the reader
// meets.
std::string OpcodeName(uint32_t opcode) {
  if (const OpInfo* op = FindOp(opcode)) return op->name;
  return "opcode " + std::to_string(opcode);
}

// Starts from the table's counts and overrides them only where the model changes them. Returns
// false without writing dst or src for an opcode not in the table.
bool OperandCounts(uint32_t opcode, bool pixel, uint32_t major, uint32_t minor, int* dst, int* src) {
  const OpInfo* op = FindOp(opcode);
  if (!op) return false;
  *dst = op->dst;
  *src = op->src;
  const bool ps1 = pixel && major == 1;
  switch (opcode) {
    // texld takes one source in ps_1_4 and none in ps_1_1 to ps_1_3, so ps_1_4 yields dst 1, src
    // 1, while ps_2_0 keeps the table's two sources.
    case kTex:
      if (ps1) *src = minor >= 4 ? 1 : 0;
      break;
    // texcoord gains one source only in ps_1_4.
    case kTexCoord:
      if (ps1 && minor >= 4) *src = 1;
      break;
    // From the 3.x models on, sincos and sgn take a single source instead of three.
    case kSinCos:
    case kSgn:
      if (major >= 3) *src = 1;
      break;
    default:
      break;
  }
  return true;
}

// Every read goes through the bounds-checked lambdas, so a bad count or offset returns false with
// error set instead of reading past the block.
bool ReadConstantTable(std::span<const uint8_t> block, std::vector<ConstantInfo>* out, std::string* error) {
  auto u32 = [&](size_t at, uint32_t* v) {
    // Testing at first keeps size - at from wrapping when at lies beyond the block; u16 uses the
    // same guard.
    if (at > block.size() || block.size() - at < 4) return false;
    std::memcpy(v, block.data() + at, 4);
    return true;
  };
  auto u16 = [&](size_t at, uint32_t* v) {
    if (at > block.size() || block.size() - at < 2) return false;
    uint16_t w = 0;
    std::memcpy(&w, block.data() + at, 2);
    *v = w;
    return true;
  };
  // A NUL inside the block must end the string, and names longer than 256 characters are refused.
  auto str = [&](uint32_t at, std::string* s) {
    if (at >= block.size()) return false;
    const auto* begin = reinterpret_cast<const char*>(block.data() + at);
    const void* nul = std::memchr(begin, 0, block.size() - at);
    if (!nul) return false;
    s->assign(begin, static_cast<const char*>(nul));
    return s->size() <= 256;
  };
  uint32_t size = 0, count = 0, infoOffset = 0;
  // The header is read at fixed byte offsets: 0 for the size, 12 for the constant count and 16 for
  // the offset of the entries.
  if (!u32(0, &size) || !u32(12, &count) || !u32(16, &infoOffset)) {
    *error = "the constant table is shorter than its header";
    return false;
  }
  // Dividing the remaining bytes by 20, instead of multiplying count by 20, keeps the check from
  // overflowing. A 100-byte block with entries at 28 has room for 72 / 20 = 3, so a count of 4 is
  // refused.
  if (count > kMaxConstants || infoOffset > block.size() || (block.size() - infoOffset) / 20 < count) {
    *error = "the constant table lists more constants than it holds";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = size_t(infoOffset) + size_t(i) * 20;
    uint32_t nameOffset = 0, set = 0, index = 0, regCount = 0, typeOffset = 0;
    ConstantInfo info;
    if (!u32(at, &nameOffset) || !u16(at + 4, &set) || !u16(at + 6, &index) || !u16(at + 8, &regCount) ||
        !u32(at + 12, &typeOffset) || !str(nameOffset, &info.name)) {
      *error = "constant " + std::to_string(i) + " of the constant table has a name outside the table";
      return false;
    }
    // Only register sets 0 to 3 are accepted before the value is cast to RegisterSet.
    if (set > 3) {
      *error = "constant \"" + info.name + "\" has an unknown register set " + std::to_string(set);
      return false;
    }
    info.set = RegisterSet(set);
    info.registerIndex = index;
    info.registerCount = regCount;
    // The type description is informative: a table without one still binds by register.
    uint32_t v = 0;
    // Each type field is read on its own, and one that falls outside the block stays 0 instead of
    // failing the table.
    if (u16(typeOffset, &v)) info.typeClass = v;
    if (u16(typeOffset + 2, &v)) info.type = v;
    if (u16(typeOffset + 4, &v)) info.rows = v;
    if (u16(typeOffset + 6, &v)) info.columns = v;
    if (u16(typeOffset + 8, &v)) info.elements = v;
    out->push_back(std::move(info));
  }
  return true;
}

// Header, entries and type records are preallocated, and strings are appended so that each
// string's offset is the block size at insertion. With two constants the block starts at 100
// bytes, with entries at 28 and 48 and type records at 68 and 84.
std::vector<uint32_t> ConstantTableComment(const std::vector<ConstantBinding>& constants, bool pixel,
                                           uint32_t major, uint32_t minor) {
  // Header (28 bytes), constant infos (20 bytes each), type infos (16 bytes each), then the strings.
  std::vector<uint8_t> block(28 + constants.size() * 36);
  // The writers index through block.data() on each call because addString may grow and reallocate
  // block.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint32_t v) {
    const uint16_t w = uint16_t(v);
    std::memcpy(block.data() + at, &w, 2);
  };
  auto addString = [&](const std::string& s) {
    const uint32_t at = uint32_t(block.size());
    block.insert(block.end(), s.begin(), s.end());
    block.push_back(0);
    return at;
  };
  const size_t infos = 28, types = 28 + constants.size() * 20;
  // The header's first field is its own size, 28.
  put32(0, 28);
  put32(4, addString("Glimmerkit"));
  // This field has the same layout as the shader's version token.
  put32(8, (pixel ? 0xFFFF0000u : 0xFFFE0000u) | (major << 8) | minor);
  put32(12, uint32_t(constants.size()));
  put32(16, uint32_t(infos));
  put32(20, 0);
  put32(24,
        addString(std::string(pixel ? "ps_" : "vs_") + std::to_string(major) + "_" + std::to_string(minor)));
  for (size_t i = 0; i < constants.size(); ++i) {
    const ConstantBinding& c = constants[i];
    const size_t at = infos + i * 20, type = types + i * 16;
    put32(at, addString(c.name));
    put16(at + 4, uint32_t(c.set));
    put16(at + 6, c.registerIndex);
    put16(at + 8, c.registerCount);
    put32(at + 12, uint32_t(type));
    // class, type, rows, columns, elements, struct members
    const bool sampler = c.set == RegisterSet::Sampler;
    // Class and type codes are chosen per register set. Samplers and bools are one column wide and
    // the other sets four.
    put16(type, sampler ? 4 : c.set == RegisterSet::Bool ? 0 : 1);
    put16(type + 2, sampler ? 12 : c.set == RegisterSet::Bool ? 1 : c.set == RegisterSet::Int4 ? 2 : 3);
    put16(type + 4, 1);
    put16(type + 6, sampler || c.set == RegisterSet::Bool ? 1 : 4);
    // The element count is the register count, raised to 1 so that a zero-count binding still
    // describes one element.
    put16(type + 8, std::max<uint32_t>(c.registerCount, 1));
  }
  while (block.size() % 4) block.push_back(0);
  std::vector<uint32_t> out;
  // The length includes the CTAB code token, so a 120-byte block gives 30 + 1 = 31.
  const uint32_t length = uint32_t(block.size() / 4 + 1);
  out.push_back(kComment | (length << 16));
  out.push_back(0x42415443);
  const size_t first = out.size();
  out.resize(first + block.size() / 4);
  std::memcpy(out.data() + first, block.data(), block.size());
  return out;
}

// Returns either a Bytecode or an error message. Each failure returns at once, with text naming
// the token index where it applies.
ReadResult ReadBytecode(std::span<const uint32_t> tokens) {
  ReadResult result;
  if (tokens.empty()) return {std::nullopt, "the shader is empty"};
  if (tokens.size() > kMaxTokens)
    return {std::nullopt, "the shader is longer than " + std::to_string(kMaxTokens) + " tokens"};
  Bytecode code;
  const uint32_t version = tokens[0];
  // The top 16 bits of the version token tell vertex shaders (0xFFFE) from pixel shaders (0xFFFF).
  const uint32_t kind = version >> 16;
  if (kind != 0xFFFE && kind != 0xFFFF)
    return {std::nullopt, "the shader does not start with a version token"};
  code.pixel = kind == 0xFFFF;
  code.major = (version >> 8) & 0xFF;
  code.minor = version & 0xFF;
  // Accepted models are ps_1_1 to ps_1_4, vs_1_1, and the 2_0, 2_1, 3_0 and 3_1 forms of both
  // kinds.
  const bool known = code.pixel
                         ? ((code.major == 1 && code.minor >= 1 && code.minor <= 4) ||
                            ((code.major == 2 || code.major == 3) && (code.minor == 0 || code.minor == 1)))
                         : ((code.major == 1 && code.minor == 1) ||
                            ((code.major == 2 || code.major == 3) && (code.minor == 0 || code.minor == 1)));
  if (!known) {
    return {std::nullopt, std::string(code.pixel ? "ps_" : "vs_") + std::to_string(code.major) + "_" +
                              std::to_string(code.minor) + " is not a shader model this player reads"};
  }
  const bool vs1 = !code.pixel && code.major == 1;
  size_t at = 1;
  bool ended = false;
  // at is the cursor shared with readParam below, and each pass consumes one instruction or
  // comment.
  while (at < tokens.size()) {
    const size_t start = at;
    const uint32_t token = tokens[at++];
    const uint32_t opcode = token & 0xFFFF;
    // The end token stops the walk, and any tokens after it are ignored.
    if (opcode == kEnd) {
      ended = true;
      break;
    }
    if (opcode == kComment) {
      // The comment length is in bits 16-30 and counts the tokens after the comment token.
      const uint32_t length = (token >> 16) & 0x7FFF;
      if (length > tokens.size() - at)
        return {std::nullopt, "a comment at " + Hex(start) + " runs past the end"};
      // A CTAB comment is parsed only while no constants have been read. length >= 1 guarantees
      // tokens[at] exists, and the block passed on starts after the CTAB code, so it is length - 1
      // tokens long.
      if (length >= 1 && tokens[at] == 0x42415443 /* 'CTAB' */ && code.constants.empty()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(tokens.data() + at + 1);
        std::string error;
        if (!ReadConstantTable({bytes, (length - 1) * size_t(4)}, &code.constants, &error)) {
          return {std::nullopt, error};
        }
      }
      at += length;
      continue;
    }
    // Bit 31 marks operand tokens, so a token with it set cannot start an instruction.
    if (token & 0x80000000u) return {std::nullopt, "a stray operand at " + Hex(start)};
    int dstCount = 0, srcCount = 0;
    if (!OperandCounts(opcode, code.pixel, code.major, code.minor, &dstCount, &srcCount)) {
      return {std::nullopt, "unknown " + OpcodeName(opcode) + " at " + Hex(start)};
    }
    Instruction ins;
    ins.opcode = opcode;
    ins.offset = start;
    ins.control = (token >> 16) & 0xFF;
    ins.predicated = (token >> 28) & 1;
    ins.coissue = (token >> 30) & 1;
    const std::string where = OpcodeName(opcode) + " at " + Hex(start);
    size_t end = 0;  // one past the last operand token
    // From 2.0 on, the instruction token gives its operand length, so end is fixed before any
    // operand is decoded.
    const bool lengthGiven = code.major >= 2;
    if (lengthGiven) {
      const uint32_t length = (token >> 24) & 0xF;
      if (length > tokens.size() - at) return {std::nullopt, where + " runs past the end"};
      end = at + length;
    } else {
      // The 1.x models imply the length: operands have bit 31 set; def's literals come as four raw tokens.
      size_t n = 0;
      // def is one destination plus four literal tokens that need not have bit 31 set, hence the
      // fixed 5. dcl is its declaration token plus the destination.
      if (opcode == kDef) {
        n = 5;
      } else if (opcode == kDcl) {
        n = 2;
      } else {
        while (at + n < tokens.size() && (tokens[at + n] & 0x80000000u)) ++n;
      }
      // Only the fixed counts of def and dcl can overrun here, because the scan stops at the end
      // of the buffer.
      if (n > tokens.size() - at) return {std::nullopt, where + " runs past the end"};
      end = at + n;
    }
    // need keeps every operand read within end, so a parameter cannot consume the next
    // instruction's tokens.
    auto need = [&](size_t n) { return end - at >= n; };
    if (opcode == kDcl) {
      if (!need(2)) return {std::nullopt, where + " is missing its operands"};
      // The declaration token comes before the destination: usage is in bits 0-4, usage index in
      // 16-19 and texture type in 27-30.
      const uint32_t decl = tokens[at++];
      ins.usage = decl & 0x1F;
      ins.usageIndex = (decl >> 16) & 0xF;
      ins.textureType = (decl >> 27) & 0xF;
    }
    // Decodes one parameter token at the cursor, plus a relative-address token when one is
    // present. Returns false on a missing token, a token without bit 31, or a register type above
    // Predicate.
    auto readParam = [&](Param* p, bool isDst) -> bool {
      if (!need(1)) return false;
      const uint32_t t = tokens[at++];
      if (!(t & 0x80000000u)) return false;
      p->type = Reg(RegType(t));
      if (RegType(t) > uint32_t(Reg::Predicate)) return false;
      p->index = t & 0x7FF;
      if (isDst) {
        p->mask = (t >> 16) & 0xF;
        p->modifier = (t >> 20) & 0xF;
        // The 4-bit shift is signed, so values 8-15 map to -8..-1: 15 becomes -1 (_d2) and 1 stays
        // _x2.
        const int shift = int((t >> 24) & 0xF);
        p->shift = shift >= 8 ? shift - 16 : shift;
      } else {
        p->swizzle = (t >> 16) & 0xFF;
        p->modifier = (t >> 24) & 0xF;
      }
      p->relative = (t >> 13) & 1;
      if (p->relative) {
        // From 2.0 on, the next token names the address register, which must be a0 or aL, with its
        // component in bits 16-17.
        if (vs1 || !lengthGiven) {
          p->relType = Reg::Addr;  // the 1.x models address by a0.x, without a token of its own
          p->relComponent = 0;
        } else {
          if (!need(1)) return false;
          const uint32_t r = tokens[at++];
          if (!(r & 0x80000000u)) return false;
          p->relType = Reg(RegType(r));
          if (p->relType != Reg::Addr && p->relType != Reg::Loop) return false;
          p->relComponent = (r >> 16) & 3;
        }
      }
      return true;
    };
    if (dstCount) {
      ins.hasDst = true;
      if (!readParam(&ins.dst, true)) return {std::nullopt, where + " has a bad destination"};
    }
    // The predicate register follows the destination and is read in source form, so its swizzle is
    // kept.
    if (ins.predicated) {
      if (!readParam(&ins.predicate, false) || ins.predicate.type != Reg::Predicate) {
        return {std::nullopt, where + " has a bad predicate"};
      }
    }
    // Literals are taken raw, without the bit 31 check: defb has one and def and defi have four.
    if (opcode == kDef || opcode == kDefI || opcode == kDefB) {
      const size_t n = opcode == kDefB ? 1 : 4;
      if (!need(n)) return {std::nullopt, where + " is missing its values"};
      for (size_t i = 0; i < n; ++i) ins.literal[i] = tokens[at++];
    } else {
      // Sources are read up to end, at most four, and their number must then match OperandCounts.
      while (at < end) {
        if (ins.src.size() >= 4) return {std::nullopt, where + " has too many operands"};
        Param p;
        if (!readParam(&p, false)) return {std::nullopt, where + " has a bad source operand"};
        ins.src.push_back(p);
      }
      // Some 2.x shaders leave out the two scratch registers of sincos; 3.0 has none.
      const bool optionalScratch = (opcode == kSinCos || opcode == kSgn) && ins.src.size() == 1;
      if (int(ins.src.size()) != srcCount && !optionalScratch) {
        return {std::nullopt, where + " has " + std::to_string(ins.src.size()) + " source operands, not " +
                                  std::to_string(srcCount)};
      }
    }
    // A length that claims more or fewer tokens than the operands used is refused, so the next
    // instruction always starts where this one's operands stop.
    if (at != end) return {std::nullopt, where + " has a length that does not match its operands"};
    code.instructions.push_back(std::move(ins));
  }
  // A stream that runs out without the end token is refused even when every instruction parsed.
  if (!ended) return {std::nullopt, "the shader has no end token"};
  result.bytecode = std::move(code);
  return result;
}

}  // namespace gk::gfx::shader
