// Assembly text of the vs_1_1..vs_3_0 and ps_1_1..ps_3_0 models into bytecode tokens.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/gfx/shader/ShaderBytecode.h"
#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::shader {
namespace {

// Source over 4 MiB is refused before any parsing.
constexpr size_t kMaxSourceBytes = 4 << 20;

// Thrown by every parsing step; Run adds the line number and Assemble turns it into an error
// result.
struct Error {
  std::string message;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Splits a register type over two fields of a parameter token: type bits 0-2 go to bits 28-30 and
// bits 3-4 to bits 11-12. E.g. type 13 (0b01101) gives 5 << 28 | 1 << 11.
uint32_t TypeBits(Reg type) {
  const uint32_t t = uint32_t(type);
  return ((t & 7) << 28) | ((t & 0x18) << 8);
}

// At most nine digits, so any accepted value fits in 32 bits; signs and trailing text are refused.
bool ParseUint(std::string_view s, uint32_t* value) {
  if (s.empty() || s.size() > 9) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// A parsed register; when relative is set, relType and relComponent name the address register and
// the component that offsets index.
struct Register {
  Reg type = Reg::Temp;
  uint32_t index = 0;
  bool relative = false;
  Reg relType = Reg::Addr;
  uint32_t relComponent = 0;
};

// Keeps the shader model read from the version statement, which later statements consult for
// register and operand rules, and collects the output tokens. One instance assembles one source.
class Assembler {
 public:
  std::vector<uint32_t> Run(std::string_view source);

 private:
  bool ps = false;
  uint32_t major = 0, minor = 0;
  bool haveVersion = false;
  std::vector<uint32_t> out;

  void Line(std::string_view line);
  std::string Statement(std::string line);
  Register ParseRegister(std::string name);
  uint32_t ParseMask(std::string_view s);
  uint32_t ParseSwizzle(std::string_view s);
  void Dst(std::string text, uint32_t resultMod, int shift, std::vector<uint32_t>* tokens);
  void Src(std::string text, std::vector<uint32_t>* tokens);
  void RelativeToken(const Register& r, std::vector<uint32_t>* tokens);
};

// A bracket is handled first: the address inside sets relType and relComponent, a +n offset is
// added to the base index, and the text before the bracket is parsed again as a plain register. A
// bare name gets index 0, so c[a0.x + 3] becomes c3 relative to a0.x.
Register Assembler::ParseRegister(std::string name) {
  Register r;
  // Relative addressing: c[a0.x + 3], c3[a0.x], c[aL], v[aL + 1], o[aL].
  if (size_t open = name.find('['); open != std::string::npos) {
    const size_t close = name.find(']', open);
    // The ] must be the operand's last character.
    if (close == std::string::npos || close + 1 != name.size())
      throw Error{"a [ without its ] in \"" + name + "\""};
    std::string inside = Lower(name.substr(open + 1, close - open - 1));
    inside.erase(
        std::remove_if(inside.begin(), inside.end(), [](char c) { return std::isspace((unsigned char)c); }),
        inside.end());
    name = name.substr(0, open);
    uint32_t offset = 0;
    std::string addr = inside;
    if (size_t plus = inside.find('+'); plus != std::string::npos) {
      addr = inside.substr(0, plus);
      if (!ParseUint(inside.substr(plus + 1), &offset)) throw Error{"a bad offset in [" + inside + "]"};
    }
    // aL takes no component, and a bare a0 means component x.
    if (addr == "al") {
      r.relType = Reg::Loop;
    } else if (StartsWith(addr, "a0")) {
      r.relType = Reg::Addr;
      if (addr.size() == 2) {
        r.relComponent = 0;
      } else if (addr.size() == 4 && addr[2] == '.' && std::strchr("xyzw", addr[3])) {
        r.relComponent = uint32_t(std::strchr("xyzw", addr[3]) - "xyzw");
      } else {
        throw Error{"a bad address register in [" + inside + "]"};
      }
    } else {
      throw Error{"[" + inside + "] needs a0 or aL as its address register"};
    }
    r.relative = true;
    Register base = ParseRegister(name.find_first_of("0123456789") == std::string::npos ? name + "0" : name);
    base.index += offset;
    base.relative = true;
    base.relType = r.relType;
    base.relComponent = r.relComponent;
    return base;
  }
  const std::string n = Lower(name);
  struct Named {
    const char* name;
    Reg type;
    uint32_t index;
  };
  // Whole names are compared after lowercasing, so oPos, oFog, aL and vFace all match here.
  static const Named kNamed[] = {
      {"opos", Reg::RastOut, 0},    {"ofog", Reg::RastOut, 1},  {"opts", Reg::RastOut, 2},
      {"odepth", Reg::DepthOut, 0}, {"vpos", Reg::MiscType, 0}, {"vface", Reg::MiscType, 1},
      {"al", Reg::Loop, 0},         {"a0", Reg::Addr, 0},       {"p0", Reg::Predicate, 0}};
  for (const Named& named : kNamed) {
    if (n == named.name) {
      r.type = named.type;
      r.index = named.index;
      return r;
    }
  }
  struct Prefix {
    const char* prefix;
    Reg type;
  };
  // Order matters: od, ot and oc are tried before o, so oD0 is AttrOut and oT0 is TexCrdOut. A
  // prefix whose remainder is not a number is skipped rather than an error.
  const Prefix kPrefixes[] = {{"od", Reg::AttrOut},  {"ot", Reg::TexCrdOut}, {"oc", Reg::ColorOut},
                              {"o", Reg::TexCrdOut}, {"r", Reg::Temp},       {"v", Reg::Input},
                              {"c", Reg::Const},     {"i", Reg::ConstInt},   {"b", Reg::ConstBool},
                              {"s", Reg::Sampler},   {"t", Reg::Addr},       {"l", Reg::Label}};
  for (const Prefix& p : kPrefixes) {
    if (!StartsWith(n, p.prefix)) continue;
    uint32_t index = 0;
    if (!ParseUint(std::string_view(n).substr(std::strlen(p.prefix)), &index)) continue;
    // The index is ORed into bits 0-10, below the type bits at 11-12, so anything above 0x7FF is
    // refused.
    if (index > 0x7FF) throw Error{"register " + name + " is out of range"};
    r.type = p.type;
    r.index = index;
    if (r.type == Reg::Addr && !ps) throw Error{"vertex shaders have no t registers"};
    // Only the bare o prefix is limited to vs_3_0; oT and the other o-prefixed names are not
    // checked here.
    if (r.type == Reg::TexCrdOut && p.prefix[1] == 0 && !(major >= 3 && !ps)) {
      throw Error{"o registers exist only in vs_3_0"};
    }
    return r;
  }
  throw Error{"unknown register \"" + name + "\""};
}

// Components must be distinct and in xyzw order, with rgba as synonyms: xz and rb pass, zx and xx
// throw. Bit c of the mask is set for component c.
uint32_t Assembler::ParseMask(std::string_view s) {
  uint32_t mask = 0;
  int last = -1;
  for (char ch : s) {
    const char* at = std::strchr("xyzw", ch);
    const char* rgba = std::strchr("rgba", ch);
    int c = ch && at ? int(at - "xyzw") : ch && rgba ? int(rgba - "rgba") : -1;
    if (c < 0 || c <= last) throw Error{"a bad write mask ." + std::string(s)};
    mask |= 1u << c;
    last = c;
  }
  if (!mask) throw Error{"an empty write mask"};
  return mask;
}

// Each of the four 2-bit fields holds a component index, and short swizzles repeat the last
// letter: .xy gives 0x54 (x, y, y, y) and .xyzw gives 0xE4, the identity Src uses by default.
uint32_t Assembler::ParseSwizzle(std::string_view s) {
  if (s.empty() || s.size() > 4) throw Error{"a bad swizzle ." + std::string(s)};
  uint32_t swizzle = 0;
  int c = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (i < s.size()) {
      const char* at = std::strchr("xyzw", s[i]);
      const char* rgba = std::strchr("rgba", s[i]);
      if (!s[i] || (!at && !rgba)) throw Error{"a bad swizzle ." + std::string(s)};
      c = at ? int(at - "xyzw") : int(rgba - "rgba");
    }
    swizzle |= uint32_t(c) << (2 * i);  // fewer than four components repeat the last
  }
  return swizzle;
}

void Assembler::RelativeToken(const Register& r, std::vector<uint32_t>* tokens) {
  // Models below 2 get no extra token; the relative flag at bit 13 of the register token is set
  // either way.
  if (!r.relative || (major < 2)) return;
  const uint32_t c = r.relComponent;
  // The address component is repeated in all four swizzle fields, e.g. a0.y (1) gives 0x55 << 16.
  tokens->push_back(0x80000000u | TypeBits(r.relType) | ((c | c << 2 | c << 4 | c << 6) << 16));
}

void Assembler::Dst(std::string text, uint32_t resultMod, int shift, std::vector<uint32_t>* tokens) {
  uint32_t mask = 0xF;
  // A dot counts as a write mask only after any ], so c[a0.x] keeps its dot; without a mask all
  // four components (0xF) are written.
  if (size_t dot = text.rfind('.'); dot != std::string::npos && text.find(']', dot) == std::string::npos) {
    mask = ParseMask(Lower(text.substr(dot + 1)));
    text = text.substr(0, dot);
  }
  const Register r = ParseRegister(Trim(text));
  // The index sits in the low bits, the relative flag at bit 13, the mask at bits 16-19 and result
  // modifiers from bit 20. The shift is a 4-bit two's complement at bits 24-27, so _d2 (-1) stores
  // 0xF.
  tokens->push_back(0x80000000u | TypeBits(r.type) | r.index | (mask << 16) | (resultMod << 20) |
                    (uint32_t(shift & 0xF) << 24) | (r.relative ? 1u << 13 : 0));
  RelativeToken(r, tokens);
}

void Assembler::Src(std::string text, std::vector<uint32_t>* tokens) {
  text = Trim(text);
  // Only one prefix is read: -, ! or 1-. The minus can combine with a suffix modifier; the other
  // two cannot.
  uint32_t mod = kModNone;
  bool neg = false, comp = false, notMod = false;
  if (StartsWith(text, "-")) {
    neg = true;
    text = Trim(text.substr(1));
  } else if (StartsWith(text, "!")) {
    notMod = true;
    text = Trim(text.substr(1));
  } else if (StartsWith(text, "1-") || StartsWith(text, "1 -")) {
    comp = true;
    text = Trim(text.substr(text.find('-') + 1));
  }
  uint32_t swizzle = 0xE4;
  if (size_t dot = text.rfind('.'); dot != std::string::npos && text.find(']', dot) == std::string::npos) {
    // The swizzle may come before or after a suffix modifier: r0_bx2.xy or r0.xy_bx2.
    std::string sw = Lower(text.substr(dot + 1));
    std::string rest = text.substr(0, dot);
    // A _suffix written after the swizzle is moved back onto the register text, so both spellings
    // reach the same suffix parsing below.
    if (size_t us = sw.find('_'); us != std::string::npos) {
      rest += sw.substr(us);
      sw = sw.substr(0, us);
    }
    swizzle = ParseSwizzle(sw);
    text = rest;
  }
  std::string suffix;
  // The underscore search starts at the ] when there is one, so only an underscore after the
  // brackets counts as a suffix.
  if (size_t us = text.find('_', text.find(']') == std::string::npos ? 0 : text.find(']'));
      us != std::string::npos) {
    suffix = Lower(text.substr(us + 1));
    text = text.substr(0, us);
  }
  if (suffix.empty()) {
    // Without a suffix the prefix alone chooses the modifier; the branch above lets only one
    // prefix through.
    mod = neg ? kModNeg : comp ? kModComp : notMod ? kModNot : kModNone;
  } else if (comp || notMod) {
    throw Error{"a modifier cannot be combined with 1- or !"};
  } else if (suffix == "bias") {
    mod = neg ? kModBiasNeg : kModBias;
  } else if (suffix == "bx2") {
    mod = neg ? kModSignNeg : kModSign;
  } else if (suffix == "x2") {
    mod = neg ? kModX2Neg : kModX2;
  } else if (suffix == "abs") {
    mod = neg ? kModAbsNeg : kModAbs;
  } else if ((suffix == "dz" || suffix == "db") && !neg) {
    mod = kModDz;
  } else if ((suffix == "dw" || suffix == "da") && !neg) {
    mod = kModDw;
  } else {
    throw Error{"unknown source modifier _" + suffix};
  }
  const Register r = ParseRegister(Trim(text));
  // Source tokens put the swizzle at bits 16-23 and the modifier from bit 24.
  tokens->push_back(0x80000000u | TypeBits(r.type) | r.index | (swizzle << 16) | (mod << 24) |
                    (r.relative ? 1u << 13 : 0));
  RelativeToken(r, tokens);
}

// Accepts an optional trailing f and, through the retry below, a leading +. Returns the 32-bit
// pattern of the float, e.g. 1.0 gives 0x3F800000.
uint32_t FloatBits(const std::string& text) {
  std::string t = Lower(Trim(text));
  if (!t.empty() && t.back() == 'f') t.pop_back();
  float f = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), f);
  if (ec != std::errc() || ptr != t.data() + t.size()) {
    // from_chars does not take a leading '+'.
    if (!t.empty() && t[0] == '+') return FloatBits(t.substr(1));
    throw Error{"\"" + text + "\" is not a number"};
  }
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Values outside int32 or with trailing text throw; negatives come back in two's complement, so -1
// gives 0xFFFFFFFF.
uint32_t IntBits(const std::string& text) {
  const std::string t = Trim(text);
  int32_t v = 0;
  const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(begin, t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) throw Error{"\"" + text + "\" is not an integer"};
  return uint32_t(v);
}

// A line may hold several statements ("ps_2_0 dcl t0.xy texld r0, t0, s0 ..."): an instruction ends after its
// last operand, the one not followed by a comma.
void Assembler::Line(std::string_view rawLine) {
  std::string line = Trim(rawLine);
  while (!line.empty()) {
    const size_t before = line.size();
    line = Trim(Statement(line));
    // Each pass must shorten the line; a statement that consumes nothing would otherwise repeat
    // forever.
    if (line.size() >= before) throw Error{"cannot read \"" + line + "\""};
  }
}

std::string Assembler::Statement(std::string line) {
  // The first statement of the source must be the version. Only its first word is consumed, and
  // the rest of the line is returned as the next statement.
  if (!haveVersion) {
    size_t word = 0;
    while (word < line.size() && !std::isspace(static_cast<unsigned char>(line[word]))) ++word;
    const std::string rest = line.substr(word);
    line = line.substr(0, word);
    std::string v = Lower(line);
    std::replace(v.begin(), v.end(), '.', '_');
    const bool isPs = StartsWith(v, "ps_"), isVs = StartsWith(v, "vs_");
    // After '.' becomes '_', the word must be six characters long with a digit major, so vs_2_0,
    // ps.1.4 and ps_2_x pass; a minor of x is stored as 1.
    if ((!isPs && !isVs) || v.size() != 6 || v[4] != '_' || !std::isdigit((unsigned char)v[3])) {
      throw Error{"the shader must start with its version (vs_2_0, ps_1_4, ...), not \"" + line + "\""};
    }
    ps = isPs;
    major = uint32_t(v[3] - '0');
    const char m = v[5];
    minor = m == 'x' ? 1 : uint32_t(m - '0');
    out.push_back((ps ? 0xFFFF0000u : 0xFFFE0000u) | (major << 8) | minor);
    haveVersion = true;
    // The reader decides whether it reads this model.
    return rest;
  }
  // A leading + marks a co-issued instruction, and (p0.x) a predicate, which is parsed as a source
  // operand into its own token list.
  bool predicated = false, coissue = false;
  std::vector<uint32_t> predicate;
  if (line[0] == '+') {
    coissue = true;
    line = Trim(line.substr(1));
  }
  if (line[0] == '(') {
    const size_t close = line.find(')');
    if (close == std::string::npos) throw Error{"a predicate without its )"};
    Src(line.substr(1, close - 1), &predicate);
    predicated = true;
    line = Trim(line.substr(close + 1));
  }
  size_t space = 0;
  while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space]))) ++space;
  const std::string mnemonic = Lower(line.substr(0, space));
  std::vector<std::string> operands;
  size_t pos = space;
  // These mnemonics take no operands, so the scan is skipped and the whole remainder is the next
  // statement.
  static const char* const kBare[] = {"nop", "ret", "else", "endif", "endloop", "endrep", "break", "phase"};
  if (std::find(std::begin(kBare), std::end(kBare), mnemonic) == std::end(kBare)) {
    auto skipSpace = [&] {
      while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    };
    // An operand runs to a comma or white space outside brackets. The loop stops at the first
    // operand not followed by a comma, so in "add r0, r1, c0 mov r2, r0" the add ends after c0.
    while (true) {
      skipSpace();
      const size_t start = pos;
      // "1 - r0": the complement may have spaces around its minus; "c[a0.x + 3]" inside its brackets.
      if (pos < line.size() && line[pos] == '1') {
        size_t q = pos + 1;
        while (q < line.size() && std::isspace(static_cast<unsigned char>(line[q]))) ++q;
        if (q < line.size() && line[q] == '-') {
          pos = q + 1;
          skipSpace();
        }
      }
      int depth = 0;
      while (pos < line.size()) {
        const char c = line[pos];
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (depth <= 0 && (c == ',' || std::isspace(static_cast<unsigned char>(c)))) break;
        ++pos;
      }
      // An empty operand, such as one after a trailing comma, is an error.
      if (pos == start) throw Error{"an operand is missing after " + mnemonic};
      operands.push_back(line.substr(start, pos - start));
      skipSpace();
      if (pos < line.size() && line[pos] == ',') {
        ++pos;
        continue;
      }
      break;
    }
  }
  const std::string rest = line.substr(pos);

  // Split "texld_pp", "mul_sat_x2", "ifc_gt", "dcl_texcoord0" into the name and its suffixes.
  std::vector<std::string> parts;
  {
    size_t start = 0;
    while (true) {
      const size_t us = mnemonic.find('_', start);
      parts.push_back(mnemonic.substr(start, us == std::string::npos ? std::string::npos : us - start));
      if (us == std::string::npos) break;
      start = us + 1;
    }
  }
  // parts[0] is the instruction name and later parts are its suffixes: usages and types for dcl,
  // comparisons and modifiers for the rest.
  std::string name = parts[0];
  uint32_t control = 0, resultMod = 0;
  int shift = 0;
  static const char* const kCompare[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
  std::vector<uint32_t> tokens;
  uint32_t opcode = 0xFFFFFFFF;
  if (name == "dcl") {
    opcode = kDcl;
    if (operands.size() != 1) throw Error{"dcl takes one register"};
    uint32_t declToken = 0x80000000u;
    // A dcl suffix is a texture type (2d, cube, volume), centroid, pp, or a usage with an optional
    // index up to 15 that goes into bits 16 and up.
    for (size_t i = 1; i < parts.size(); ++i) {
      const std::string& p = parts[i];
      if (p == "2d") {
        declToken |= 2u << 27;
      } else if (p == "cube") {
        declToken |= 3u << 27;
      } else if (p == "volume") {
        declToken |= 4u << 27;
      } else if (p == "centroid") {
        resultMod |= kResultCentroid;
      } else if (p == "pp") {
        resultMod |= kResultPp;
      } else {
        bool found = false;
        // The first of the 14 usages whose lowercased UsageName prefixes the suffix, with an empty
        // or valid index after it, wins; a prefix match with a bad remainder goes on to the next
        // usage.
        for (uint32_t u = 0; u < 14 && !found; ++u) {
          const std::string usage = Lower(UsageName(u));
          if (!StartsWith(p, usage)) continue;
          uint32_t index = 0;
          const std::string digits = p.substr(usage.size());
          if (!digits.empty() && (!ParseUint(digits, &index) || index > 15)) continue;
          declToken |= u | (index << 16);
          found = true;
        }
        if (!found) throw Error{"unknown declaration dcl_" + p};
      }
    }
    tokens.push_back(declToken);
    Dst(operands[0], resultMod, 0, &tokens);
  } else if (name == "def" || name == "defi" || name == "defb") {
    opcode = name == "def" ? kDef : name == "defi" ? kDefI : kDefB;
    // defb takes one value, def and defi four, and the register is the first operand.
    const size_t values = opcode == kDefB ? 1 : 4;
    if (operands.size() != values + 1)
      throw Error{name + " takes a register and " + std::to_string(values) + " values"};
    Dst(operands[0], 0, 0, &tokens);
    for (size_t i = 1; i <= values; ++i) {
      if (opcode == kDef) {
        tokens.push_back(FloatBits(operands[i]));
      } else if (opcode == kDefI) {
        tokens.push_back(IntBits(operands[i]));
      } else {
        const std::string b = Lower(operands[i]);
        if (b != "true" && b != "false") throw Error{"defb takes true or false"};
        tokens.push_back(b == "true" ? 1 : 0);
      }
    }
  } else {
    // The remaining suffixes: a comparison, result modifiers, shift scales.
    for (size_t i = 1; i < parts.size(); ++i) {
      const std::string& p = parts[i];
      bool compare = false;
      // A suffix equal to gt, eq, ge, lt, ne or le sets control to its position 1-6 in kCompare.
      for (uint32_t c = 1; c <= 6; ++c) {
        if (p == kCompare[c]) {
          control = c;
          compare = true;
        }
      }
      if (compare) continue;
      if (p == "sat") {
        resultMod |= kResultSat;
      } else if (p == "pp") {
        resultMod |= kResultPp;
      } else if (p == "centroid") {
        resultMod |= kResultCentroid;
      } else if (p == "x2" || p == "x4" || p == "x8") {
        // x2/x4/x8 and d2/d4/d8 give shifts 1 to 3 and -1 to -3; a later one replaces an earlier
        // one.
        shift = p == "x2" ? 1 : p == "x4" ? 2 : 3;
      } else if (p == "d2" || p == "d4" || p == "d8") {
        shift = p == "d2" ? -1 : p == "d4" ? -2 : -3;
      } else {
        throw Error{"unknown instruction suffix _" + p + " of " + name};
      }
    }
    // Names whose opcode depends on the model or on a suffix.
    std::string lookup = name;
    // if and break with a comparison are looked up as ifc and breakc; texldp and texldb are texld
    // with control 1 and 2; tex and texcrd use the texld and texcoord names.
    if (name == "if" && control) lookup = "ifc";
    if (name == "break" && control) lookup = "breakc";
    if (name == "texldp" || name == "texldb") {
      control = name == "texldp" ? 1 : 2;
      lookup = "texld";
    }
    if (name == "tex" || name == "texcrd") lookup = name == "tex" ? "texld" : "texcoord";
    // Linear search of opcode codes by OpcodeName; at 97 the scan jumps to kPhase, so the codes in
    // between are not tried.
    for (uint32_t op = 0; op <= 0xFFFF && opcode == 0xFFFFFFFF; ++op) {
      if (op == 97) op = kPhase;
      if (OpcodeName(op) == lookup) opcode = op;
    }
    if (opcode == 0xFFFFFFFF) throw Error{"unknown instruction \"" + mnemonic + "\""};
    // These opcodes must carry a comparison in control.
    if ((opcode == kIfc || opcode == kBreakC || opcode == kSetP) && !control) {
      throw Error{name + " needs a comparison (_gt, _lt, ...)"};
    }
    int dstCount = 0, srcCount = 0;
    OperandCounts(opcode, ps, major, minor, &dstCount, &srcCount);
    // In model 2, sincos and sgn with exactly two operands pass whatever count OperandCounts
    // gives.
    const bool optionalScratch = (opcode == kSinCos || opcode == kSgn) && major == 2 && operands.size() == 2;
    if (int(operands.size()) != dstCount + srcCount && !optionalScratch) {
      throw Error{mnemonic + " takes " + std::to_string(dstCount + srcCount) + " operands, not " +
                  std::to_string(operands.size())};
    }
    for (size_t i = 0; i < operands.size(); ++i) {
      // The first dstCount operands are destinations and take the result modifier and shift; a
      // copy of the predicate token follows each destination.
      if (int(i) < dstCount) {
        Dst(operands[i], resultMod, shift, &tokens);
        if (predicated) tokens.insert(tokens.end(), predicate.begin(), predicate.end());
      } else {
        Src(operands[i], &tokens);
      }
    }
    // With no destination, the predicate goes in front of the sources.
    if (predicated && dstCount == 0) tokens.insert(tokens.begin(), predicate.begin(), predicate.end());
  }
  // The parameter count must fit the 4-bit length field at bits 24-27.
  if (tokens.size() > 15) throw Error{"the instruction is too long"};
  // The opcode is in the low bits, the comparison or texld control from bit 16, the predicate flag
  // at bit 28 and the co-issue flag at bit 30; models 2 and up add the parameter count.
  uint32_t token = opcode | (control << 16) | (predicated ? 1u << 28 : 0) | (coissue ? 1u << 30 : 0);
  if (major >= 2) token |= uint32_t(tokens.size()) << 24;
  out.push_back(token);
  out.insert(out.end(), tokens.begin(), tokens.end());
  return rest;
}

std::vector<uint32_t> Assembler::Run(std::string_view source) {
  if (source.size() > kMaxSourceBytes) throw Error{"the shader text is too long"};
  // Comments (//, ; and /* */) go; each line holds one instruction.
  std::string text;
  text.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "/*") == 0) {
      const size_t end = source.find("*/", i + 2);
      for (size_t j = i; j < (end == std::string_view::npos ? source.size() : end + 2); ++j) {
        if (source[j] == '\n') text += '\n';
      }
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    if (source.compare(i, 2, "//") == 0 || source[i] == ';') {
      while (i < source.size() && source[i] != '\n') ++i;
      if (i < source.size()) text += '\n';
      continue;
    }
    text += source[i];
  }
  size_t lineNumber = 0, start = 0;
  // Uses <= so that the text after the last newline, even when empty, is still read as a line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    try {
      Line(std::string_view(text).substr(start, end - start));
    } catch (Error& e) {
      e.message = "line " + std::to_string(lineNumber) + ": " + e.message;
      throw;
    }
    // Checked after each line, so the output can pass kMaxTokens by up to one line's tokens before
    // this stops it.
    if (out.size() > kMaxTokens) throw Error{"the shader is too long"};
    start = end + 1;
  }
  if (!haveVersion) throw Error{"the shader has no version line"};
  // Appended after the last instruction to close the token stream.
  out.push_back(0x0000FFFF);
  return out;
}

}  // namespace

// Returns the tokens with an empty error on success, or no tokens and the message on any assembler
// or reader error; no Error escapes.
AssembleResult Assemble(std::string_view source) {
  try {
    Assembler assembler;
    AssembleResult result{assembler.Run(source), {}};
    // What the assembler wrote must read back: a model or operand the reader refuses is an error here.
    ReadResult read = ReadBytecode(result.tokens);
    if (!read.bytecode) return {{}, read.error};
    return result;
  } catch (const Error& e) {
    return {{}, e.message};
  }
}

}  // namespace gk::gfx::shader
