/*
 * Translates vertex and pixel shader bytecode of the 1.x to 3.0 models into one GLSL 330 source
 * string, with the constant, sampler and vertex-input tables a caller needs to bind it. Translate
 * parses the tokens and hands the bytecode to a Translator. Run drives a fixed order: Scan first
 * collects def values, dcl declarations and labels, then Emit turns each instruction into GLSL
 * lines, and the output is cut into one function per label. The emitters record what the shader
 * touches (temporaries, samplers, varyings, outputs), so Declarations, Prologue and Epilogue can
 * only be built after the whole shader has been emitted. Any error is thrown as a Failure and
 * comes back as a message in place of a result.
 */
#include "platform/gfx/shader/ShaderTranslator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/gfx/shader/ShaderBytecode.h"

namespace gk::gfx::shader {
namespace {

// Run refuses a longer shader before scanning it, which bounds the work and the size of the GLSL
// produced.
constexpr size_t kMaxInstructions = 16384;
// openBlock refuses to open a block once 24 are already open, so the nested if, loop and rep
// blocks of one function are at most 24 deep.
constexpr int kMaxNesting = 24;
// Loops run at most 255 times each; all the loops of one invocation together at most this many times.
constexpr int kLoopBudget = 65536;

// Component letters indexed by a two-bit component number; Mask, Swizzle, Relative and the
// predicate code all index it this way.
const char kComp[] = "xyzw";

// Renders the bits of a 32-bit float as a GLSL float literal; %.9g prints enough digits for the
// literal to read back as the same float.
std::string Float(uint32_t bits) {
  float f = 0;
  std::memcpy(&f, &bits, 4);
  // Infinities and NaNs have no GLSL literal, so they are rebuilt from their raw bits instead.
  if (!std::isfinite(f)) {
    char text[40];
    std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", bits);
    return text;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", double(f));
  std::string s = text;
  // GLSL reads "2" as an int, so a value with neither a point nor an exponent gets ".0": the bits
  // of 2.0f print as "2" and come out as "2.0".
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Bit c of the write mask selects component c: mask 0b1011 gives "xyw", and mask 0 gives an empty
// string.
std::string Mask(uint32_t mask) {
  std::string s;
  for (int c = 0; c < 4; ++c) {
    if (mask & (1u << c)) s += kComp[c];
  }
  return s;
}

// Two bits per output component, lowest first: 0xE4 (binary 11 10 01 00) gives "xyzw", the
// identity that Src leaves out, and 0x00 gives "xxxx".
std::string Swizzle(uint32_t swizzle) {
  std::string s;
  for (int c = 0; c < 4; ++c) s += kComp[(swizzle >> (2 * c)) & 3];
  return s;
}

// A failure that names the instruction it happened in.
struct Failure {
  // For errors raised through Fail this starts with the opcode name and token offset of the
  // current instruction; errors thrown directly by Run and CheckCalls carry no prefix.
  std::string message;
};

// One open if, loop or rep block on the emitter's nesting stack; sawElse makes a second else in
// the same if fail.
struct Flow {
  enum Kind { If, Loop, Rep } kind;
  bool sawElse = false;
};

// Keeps all of its findings in members that are filled during one call of Run and never reset.
class Translator {
 public:
  // Keeps a reference to the bytecode, so it must outlive the translator; Translate holds it in a
  // local for the whole call.
  explicit Translator(const Bytecode& code)
      : code(code), ps(code.pixel), major(code.major), minor(code.minor) {}

  TranslatedShader Run();

 private:
  const Bytecode& code;
  // True for pixel shaders; most register limits and model rules branch on this together with
  // major.
  const bool ps;
  const uint32_t major, minor;
  // The instruction being handled, which Fail names in its message; it is null between passes so
  // later errors carry no prefix.
  const Instruction* current = nullptr;

  // What the shader uses, found in a first pass over it.
  std::map<uint32_t, std::array<uint32_t, 4>> defF, defI;
  // Only the first literal word of each defb is kept; gk_B turns any nonzero value into true.
  std::map<uint32_t, uint32_t> defB;
  // One dcl of an input or output register: its usage code, usage index and write mask.
  struct Decl {
    uint32_t usage, usageIndex, mask;
  };
  std::map<uint32_t, std::vector<Decl>> inputDecls, outputDecls;  // register -> declarations
  std::map<uint32_t, SamplerBinding::Kind> samplerKinds;          // declared kinds
  // Samplers the shader actually reads, with the kind each is read as; vertex samplers are keyed
  // by unit + 100 so both stages share one map, and this map alone drives the sampler uniforms and
  // the output sampler list.
  std::map<uint32_t, SamplerBinding::Kind> samplersUsed;
  // Varyings read by pixel shaders before 3.0; only these get in declarations and are loaded in
  // the prologue.
  std::set<uint32_t> texcoordsUsed, colorsUsed;
  // Filled by Scan so CheckCalls can refuse a call to a label that never appears.
  std::set<uint32_t> labelsDefined;
  std::map<int, std::set<uint32_t>> calls;  // function (-1 = main) -> labels it calls
  // Key of the function being emitted: -1 for main, otherwise its label number.
  int function = -1;
  bool writesDepth = false, writesPointSize = false, usesVPos = false, usesVFace = false;
  // Starts at 1 so gk_FragColor0 is always declared; DstName raises it to the highest oC index
  // plus one.
  uint32_t colorOutputs = 1;
  // One more than the highest temporary index used; it sizes the r array.
  uint32_t tempCount = 0;
  // The count of pad instructions seen; the matrix instruction that ends the sequence resets it,
  // and Emit refuses any other opcode while it is nonzero.
  int texmStep = 0;  // position in a texm3x2 / texm3x3 sequence

  // GLSL of the function being emitted; at each label its text moves into functions and it
  // restarts empty.
  std::ostringstream body;
  // Two spaces per open block, starting one level inside a function body.
  std::string indent = "  ";
  std::vector<Flow> flow;
  // Main is stored under key -1, which Run takes out as gk_main.
  std::map<int, std::string> functions;  // label -> body
  // Set by a ret outside any block; Emit then skips instructions until the next label.
  bool functionEnded = false;
  // A 1.x instruction paired with the next (co-issued) one writes after that one has read its sources.
  bool deferWrite = false;
  // Assignments from gk_co held back until the co-issued partner has been emitted; Run flushes
  // them.
  std::vector<std::string> deferred;

  // Always throws, so callers use it at the end of non-void switch paths without a return.
  [[noreturn]] void Fail(const std::string& what) {
    throw Failure{(current
                       ? OpcodeName(current->opcode) + " at token " + std::to_string(current->offset) + ": "
                       : std::string()) +
                  what};
  }
  // Every emitted statement goes through here, so it carries the current block indent.
  void Line(const std::string& text) { body << indent << text << "\n"; }

  void Scan();
  void Emit(const Instruction& ins);
  void EmitArithmetic(const Instruction& ins);
  void EmitTexture1x(const Instruction& ins);
  void Write(const Instruction& ins, const std::string& value);
  std::string Src(const Param& p, int rowOffset = 0);
  std::string Scalar(const Param& p);
  std::string Base(const Param& p, int rowOffset);
  std::string Relative(const Param& p);
  std::string DstName(const Param& p);
  std::string Compare(uint32_t control, const std::string& a, const std::string& b);
  std::string BoolSrc(const Param& p);
  std::string Sampler(uint32_t unit, SamplerBinding::Kind kind, bool vertex = false);
  std::string Sample(uint32_t unit, const std::string& coord, const Instruction& ins);
  std::string TexCoord(uint32_t n) {
    if (n >= 8) Fail("texture coordinate t" + std::to_string(n) + " does not exist");
    texcoordsUsed.insert(n);
    return "gk_v_TEXCOORD" + std::to_string(n);
  }
  std::string Temp(uint32_t n) {
    if (n >= 32) Fail("temporary register r" + std::to_string(n) + " does not exist");
    tempCount = std::max(tempCount, n + 1);
    return "r[" + std::to_string(n) + "]";
  }
  std::string Declarations();
  std::string Prologue();
  std::string Epilogue();
  void CheckCalls();
};

// First pass over every instruction, run before any emission, so def values, declarations and
// labels are known even when they appear after their first use.
void Translator::Scan() {
  for (const Instruction& ins : code.instructions) {
    current = &ins;
    switch (ins.opcode) {
      case kDef:
        // Pixel shaders have 224 float constants and vertex shaders 256, matching the uniform
        // array sizes Declarations emits.
        if (ins.dst.index >= (ps ? 224u : 256u)) Fail("constant register out of range");
        defF[ins.dst.index] = ins.literal;
        break;
      case kDefI:
        if (ins.dst.index >= 16) Fail("integer constant register out of range");
        defI[ins.dst.index] = ins.literal;
        break;
      case kDefB:
        if (ins.dst.index >= 16) Fail("boolean constant register out of range");
        defB[ins.dst.index] = ins.literal[0];
        break;
      case kDcl:
        // Pixel shaders may declare s0 to s15, vertex shaders s0 to s3.
        if (ins.dst.type == Reg::Sampler) {
          const uint32_t limit = ps ? 16 : 4;
          if (ins.dst.index >= limit) Fail("sampler s" + std::to_string(ins.dst.index) + " does not exist");
          samplerKinds[ins.dst.index] = ins.textureType == 3   ? SamplerBinding::Kind::Cube
                                        : ins.textureType == 4 ? SamplerBinding::Kind::Volume
                                                               : SamplerBinding::Kind::Tex2D;
        } else if (ins.dst.type == Reg::Input) {
          if (ins.dst.index >= 16) Fail("input register out of range");
          // One register can carry several declarations with different masks, so each is appended
          // rather than replaced.
          inputDecls[ins.dst.index].push_back({ins.usage, ins.usageIndex, ins.dst.mask});
        } else if (ins.dst.type == Reg::TexCrdOut && !ps && major >= 3) {
          if (ins.dst.index >= 12) Fail("output register out of range");
          outputDecls[ins.dst.index].push_back({ins.usage, ins.usageIndex, ins.dst.mask});
        }
        break;
      case kLabel:
        // A label without an operand is not recorded here; Emit refuses it through ins.src.at.
        if (!ins.src.empty()) labelsDefined.insert(ins.src[0].index);
        break;
      default:
        break;
    }
  }
  // Cleared so later failures are not blamed on the last scanned instruction.
  current = nullptr;
  // The 1.x pixel models declare no samplers: the constant table's sampler types tell cube and volume
  // textures from flat ones.
  if (ps && major == 1) {
    for (const ConstantInfo& c : code.constants) {
      // Entries that are not samplers, or start past s15, are skipped.
      if (c.set != RegisterSet::Sampler || c.registerIndex >= 16) continue;
      const SamplerBinding::Kind kind = c.type == 14   ? SamplerBinding::Kind::Cube
                                        : c.type == 13 ? SamplerBinding::Kind::Volume
                                                       : SamplerBinding::Kind::Tex2D;
      // A sampler array covers registerCount units, with a count of 0 taken as 1 and units past
      // s15 dropped; emplace keeps the first kind recorded for a unit.
      for (uint32_t i = 0; i < std::max<uint32_t>(c.registerCount, 1) && c.registerIndex + i < 16; ++i) {
        samplerKinds.emplace(c.registerIndex + i, kind);
      }
    }
  }
}

// The base added to a relative index: the loop counter aL, or the a0 component picked by the low
// two bits of relComponent.
std::string Translator::Relative(const Param& p) {
  if (p.relType == Reg::Loop) return "aL";
  return "a0." + std::string(1, kComp[p.relComponent & 3]);
}

// Builds the raw vec4 expression for a source register before swizzle and modifier, checking its
// index against the stage and model; rowOffset moves to later rows for matrix instructions, so
// m4x4 with c4 reads c4 to c7.
std::string Translator::Base(const Param& p, int rowOffset) {
  const uint32_t index = p.index + uint32_t(rowOffset);
  const std::string n = std::to_string(index);
  const std::string rel = p.relative ? Relative(p) + " + " : "";
  switch (p.type) {
    case Reg::Temp:
      // Temporaries live at fixed indices of the r array, so relative addressing of them is
      // refused.
      if (p.relative) Fail("a temporary register cannot be addressed relatively");
      return Temp(index);
    case Reg::Input: {
      // ps_3_0 has ten input registers, earlier pixel models two (the colours) and vertex shaders
      // sixteen.
      const uint32_t limit = ps ? (major >= 3 ? 10 : 2) : 16;
      if (index >= limit) Fail("input register v" + n + " does not exist");
      // Recording the colour lets Declarations and Prologue bring in only the colour varyings
      // read.
      if (ps && major < 3) colorsUsed.insert(index);
      // A relative index is clamped to the register range, so an address past the end reads the
      // last register.
      if (p.relative) return "v[clamp(" + rel + n + ", 0, " + std::to_string(limit - 1) + ")]";
      return "v[" + n + "]";
    }
    case Reg::Const: {
      if (index >= (ps ? 224u : 256u)) Fail("constant register c" + n + " does not exist");
      std::string value;
      // Relative reads call gk_C, which tests the def values at run time and gives zero out of
      // range.
      if (p.relative) {
        value = "gk_C(" + rel + n + ")";
      } else if (auto it = defF.find(index); it != defF.end()) {
        value = "gk_def" + n;
      } else {
        value = std::string(ps ? "gk_pc[" : "gk_vc[") + n + "]";
      }
      // Pixel shaders of the 1.x models see constants clamped to [-1, 1].
      if (ps && major == 1) value = "clamp(" + value + ", -1.0, 1.0)";
      return value;
    }
    // The same register type is a0 in vertex shaders and a texture register t in pixel shaders; a0
    // is an ivec4 and is widened to vec4 when read.
    case Reg::Addr:
      if (!ps) return "vec4(a0)";
      if (major >= 3) Fail("t registers do not exist in ps_3_0");
      if (index >= 8) Fail("texture register t" + n + " does not exist");
      texcoordsUsed.insert(index);
      return "t[" + n + "]";
    case Reg::ConstInt:
      if (index >= 16) Fail("integer constant i" + n + " does not exist");
      // Integer constants are read as floats, component by component.
      return "vec4(gk_I(" + n + "))";
    case Reg::ConstBool:
      if (index >= 16) Fail("boolean constant b" + n + " does not exist");
      return "vec4(gk_B(" + n + ") ? 1.0 : 0.0)";
    case Reg::Loop:
      return "vec4(float(aL))";
    // Index 0 is vPos and index 1 is vFace; both are filled by the prologue.
    case Reg::MiscType:
      if (!ps) Fail("vPos and vFace exist only in pixel shaders");
      if (index == 0) {
        usesVPos = true;
        return "gk_vPos";
      }
      if (index == 1) {
        usesVFace = true;
        return "gk_vFace";
      }
      Fail("unknown misc register " + n);
    case Reg::Predicate:
      // Each predicate component reads as 1.0 when true and 0.0 when false.
      return "vec4(p0)";
    default:
      Fail("register type " + std::to_string(int(p.type)) + " cannot be read");
  }
}

// Applies the swizzle and then the source modifier; for example bias turns 0.8 into 0.3, sign
// turns 0.75 into 0.5, and dz or dw divide xy by z or w and keep zw, skipping the divide when it
// is zero.
std::string Translator::Src(const Param& p, int rowOffset) {
  std::string x = Base(p, rowOffset);
  if (p.swizzle != 0xE4) x = "(" + x + ")." + Swizzle(p.swizzle);
  switch (p.modifier) {
    case kModNone:
      return x;
    case kModNeg:
      return "(-" + x + ")";
    case kModBias:
      return "(" + x + " - 0.5)";
    case kModBiasNeg:
      return "(0.5 - " + x + ")";
    case kModSign:
      return "(2.0 * " + x + " - 1.0)";
    case kModSignNeg:
      return "(1.0 - 2.0 * " + x + ")";
    case kModComp:
      return "(1.0 - " + x + ")";
    case kModX2:
      return "(2.0 * " + x + ")";
    case kModX2Neg:
      return "(-2.0 * " + x + ")";
    case kModDz:
      return "gk_divide(" + x + ", (" + x + ").z)";
    case kModDw:
      return "gk_divide(" + x + ", (" + x + ").w)";
    case kModAbs:
      return "abs(" + x + ")";
    case kModAbsNeg:
      return "(-abs(" + x + "))";
    default:
      Fail("source modifier " + std::to_string(p.modifier) + " does not apply here");
  }
}

// Taking x after the swizzle yields the component a replicate swizzle names: with .zzzz the x slot
// holds z.
std::string Translator::Scalar(const Param& p) {
  // Scalar instructions read the component a replicate swizzle names; without one, the first.
  return "(" + Src(p) + ").x";
}

// Condition for if, callnz and breakp: a boolean constant through gk_B, or the predicate component
// named by the low two bits of the swizzle; the not modifier prefixes "!".
std::string Translator::BoolSrc(const Param& p) {
  std::string value;
  if (p.type == Reg::ConstBool) {
    if (p.index >= 16) Fail("boolean constant b" + std::to_string(p.index) + " does not exist");
    value = "gk_B(" + std::to_string(p.index) + ")";
  } else if (p.type == Reg::Predicate) {
    value = "p0." + std::string(1, kComp[p.swizzle & 3]);
  } else {
    Fail("the condition must be a boolean constant or the predicate");
  }
  return p.modifier == kModNot ? "!" + value : value;
}

// Control codes 1 to 6 map to >, ==, >=, <, != and <=, so control 4 gives "a < b"; setp's kFns use
// the same order.
std::string Translator::Compare(uint32_t control, const std::string& a, const std::string& b) {
  static const char* const kOps[] = {nullptr, ">", "==", ">=", "<", "!=", "<="};
  if (control == 0 || control > 6) Fail("unknown comparison " + std::to_string(control));
  return a + " " + kOps[control] + " " + b;
}

// Gives the GLSL name a destination register is written through, checking it against the stage and
// model and recording which outputs the shader writes.
std::string Translator::DstName(const Param& p) {
  const std::string n = std::to_string(p.index);
  switch (p.type) {
    case Reg::Temp:
      return Temp(p.index);
    case Reg::Addr:
      if (!ps) return "a0";
      // Pixel texture registers can be written only in the 1.x models.
      if (major >= 2 || p.index >= 8) Fail("texture register t" + n + " cannot be written");
      texcoordsUsed.insert(p.index);
      return "t[" + n + "]";
    case Reg::RastOut:
      if (ps) Fail("pixel shaders have no oPos");
      if (p.index == 0) return "gk_oPos";
      if (p.index == 1) return "gk_oFog";
      if (p.index == 2) {
        // Recorded so Epilogue copies the point size to gl_PointSize.
        writesPointSize = true;
        return "gk_oPts";
      }
      Fail("unknown rasterizer output " + n);
    case Reg::AttrOut:
      if (ps || p.index >= 2) Fail("colour output oD" + n + " does not exist");
      return "gk_oD[" + n + "]";
    case Reg::TexCrdOut:
      if (ps) Fail("pixel shaders have no texture coordinate outputs");
      // vs_3_0 writes generic o registers; a relative index is clamped to o0 to o11.
      if (major >= 3) {
        if (p.index >= 12) Fail("output register o" + n + " does not exist");
        if (p.relative) return "gk_o[clamp(" + Relative(p) + " + " + n + ", 0, 11)]";
        return "gk_o[" + n + "]";
      }
      if (p.index >= 8) Fail("texture coordinate output oT" + n + " does not exist");
      return "gk_oT[" + n + "]";
    case Reg::ColorOut:
      if (!ps || p.index >= 4) Fail("colour output oC" + n + " does not exist");
      // Writing oC2 raises colorOutputs to 3, so outputs 0 to 2 get declared and copied.
      colorOutputs = std::max(colorOutputs, p.index + 1);
      return "gk_oC[" + n + "]";
    case Reg::DepthOut:
      if (!ps) Fail("vertex shaders have no oDepth");
      writesDepth = true;
      return "gk_oDepth";
    // The name is returned, but Write refuses the predicate; setp writes p0 itself.
    case Reg::Predicate:
      return "p0";
    default:
      Fail("register type " + std::to_string(int(p.type)) + " cannot be written");
  }
}

// Writes a vec4 value through the destination's shift, saturation, write mask and predicate.
void Translator::Write(const Instruction& ins, const std::string& value) {
  const Param& d = ins.dst;
  const std::string name = DstName(d);
  uint32_t mask = d.mask;
  // DstName has already run, so an empty mask still validates and records the register but emits
  // no code.
  if (mask == 0) return;
  std::string v = value;
  // A positive shift multiplies and a negative one divides by a power of two: shift 2 gives "*
  // 4.0" and shift -1 gives "/ 2.0"; saturation clamps after the shift.
  if (d.shift > 0) v = "(" + v + ") * " + Float(std::bit_cast<uint32_t>(float(1 << d.shift)));
  if (d.shift < 0) v = "(" + v + ") / " + Float(std::bit_cast<uint32_t>(float(1 << -d.shift)));
  if (d.modifier & kResultSat) v = "clamp(" + v + ", 0.0, 1.0)";
  // Rounds to nearest with halves going up: 1.5 gives floor(2.0) = 2 and -1.5 gives floor(-1.0) =
  // -1.
  const bool address = !ps && d.type == Reg::Addr;
  if (address) {
    // mova, and the 1.x models' mov into a0, round to the nearest integer.
    v = "ivec4(floor(" + v + " + 0.5))";
  }
  if (d.type == Reg::Predicate) Fail("only setp writes the predicate");
  // Writes to a0 and predicated writes are made at once even when a co-issued partner follows.
  const bool defer = deferWrite && !address && !ins.predicated;
  // The value is computed once into a scratch register (gk_co when deferred, the ivec4 gk_ti for
  // a0, gk_t otherwise), so a destination that also appears as a source is read before any
  // component changes.
  const std::string temp = defer ? "gk_co" : address ? "gk_ti" : "gk_t";
  Line(temp + " = " + v + ";");
  if (defer) {
    const std::string m = Mask(mask);
    // The held-back copy uses the same mask as an immediate write would.
    deferred.push_back(name + (mask == 0xF ? "" : "." + m) + " = gk_co" + (mask == 0xF ? "" : "." + m) + ";");
    return;
  }
  // Each masked component is written under its own condition: mask .xy with predicate swizzle
  // .wwww emits "if (p0.w) name.x = gk_t.x;" and the same for y.
  if (ins.predicated) {
    const Param& p = ins.predicate;
    for (int c = 0; c < 4; ++c) {
      if (!(mask & (1u << c))) continue;
      const char pc = kComp[(p.swizzle >> (2 * c)) & 3];
      Line(std::string("if (") + (p.modifier == kModNot ? "!" : "") + "p0." + pc + ") " + name + "." +
           kComp[c] + " = " + temp + "." + kComp[c] + ";");
    }
    return;
  }
  const std::string m = Mask(mask);
  // With all four components masked the whole vec4 is assigned without a swizzle.
  Line(name + (mask == 0xF ? "" : "." + m) + " = " + temp + (mask == 0xF ? "" : "." + m) + ";");
}

// Records that a unit is read as the given kind and returns its uniform name; vertex s2 becomes
// key 102 and gk_vs2, and reading a unit as two kinds fails because one uniform has one sampler
// type.
std::string Translator::Sampler(uint32_t unit, SamplerBinding::Kind kind, bool vertex) {
  if (unit >= (vertex ? 4u : 16u)) Fail("sampler s" + std::to_string(unit) + " does not exist");
  const uint32_t key = unit + (vertex ? 100 : 0);
  auto [it, added] = samplersUsed.emplace(key, kind);
  if (!added && it->second != kind) Fail("sampler s" + std::to_string(unit) + " is read as two kinds");
  return (vertex ? "gk_vs" : "gk_s") + std::to_string(unit);
}

// Builds the sampling call for the 2.0 and later models and for vertex texldl: the kind comes from
// the dcl (2D when undeclared) and the coordinate takes xy for 2D, xyz for cube and volume.
std::string Translator::Sample(uint32_t unit, const std::string& c, const Instruction& ins) {
  const bool vertex = !ps;
  SamplerBinding::Kind kind = SamplerBinding::Kind::Tex2D;
  if (auto it = samplerKinds.find(unit); it != samplerKinds.end()) kind = it->second;
  const std::string s = Sampler(unit, kind, vertex);
  const std::string coord = kind == SamplerBinding::Kind::Tex2D ? "(" + c + ").xy" : "(" + c + ").xyz";
  switch (ins.opcode) {
    case kTexLdl:
      // texldl takes the level of detail from the coordinate's w.
      return "textureLod(" + s + ", " + coord + ", (" + c + ").w)";
    case kTexLdd: {
      // texldd takes explicit gradients from its third and fourth operands, cut to the
      // coordinate's width.
      const std::string dx = Src(ins.src[2]), dy = Src(ins.src[3]);
      const std::string part = kind == SamplerBinding::Kind::Tex2D ? ".xy" : ".xyz";
      return "textureGrad(" + s + ", " + coord + ", (" + dx + ")" + part + ", (" + dy + ")" + part + ")";
    }
    default:
      break;
  }
  // Vertex shaders have no implicit derivatives, so every other vertex fetch samples level 0.
  if (vertex) return "textureLod(" + s + ", " + coord + ", 0.0)";
  // texldp passes the full vec4 so textureProj divides by w; a cube sampler is read without the
  // divide.
  if (ins.control == 1 && kind != SamplerBinding::Kind::Cube) {  // texldp
    return "textureProj(" + s + ", " + c + ")";
  }
  // texldb uses w as the level-of-detail bias.
  if (ins.control == 2) return "texture(" + s + ", " + coord + ", (" + c + ").w)";  // texldb
  return "texture(" + s + ", " + coord + ")";
}

// Emits the 1.x pixel texture instructions; ps_1_4 (minor 4) takes coordinates from source
// operands, while the older minors read stage m's interpolated coordinates and sample unit m
// directly.
void Translator::EmitTexture1x(const Instruction& ins) {
  // The 1.x texture instructions: t<m> is both stage m's texture coordinates and the colour sampled there.
  const uint32_t m = ins.dst.index;
  const std::string ms = std::to_string(m);
  // The first source operand, failing when there is none.
  auto src = [&]() {
    if (ins.src.empty()) Fail("missing source");
    return Src(ins.src[0]);
  };
  // These older forms must write a texture register t0 to t7.
  auto needT = [&]() {
    if (ins.dst.type != Reg::Addr) Fail("the destination must be a texture register");
    if (m >= 8) Fail("texture register t" + ms + " does not exist");
  };
  // Sampling for instructions that always read a flat texture, whatever the constant table says.
  auto tex2d = [&](uint32_t unit, const std::string& coord) {
    return "texture(" + Sampler(unit, SamplerBinding::Kind::Tex2D) + ", " + coord + ")";
  };
  // The declared kind of a unit, or the given fallback when none is known.
  auto kindOf = [&](uint32_t unit, SamplerBinding::Kind fallback) {
    auto it = samplerKinds.find(unit);
    return it == samplerKinds.end() ? fallback : it->second;
  };
  // tex and texld sample a flat, cube or volume texture, as the constant table says.
  auto texAny = [&](uint32_t unit, const std::string& coords) {
    const SamplerBinding::Kind kind = kindOf(unit, SamplerBinding::Kind::Tex2D);
    const char* part = kind == SamplerBinding::Kind::Tex2D ? ".xy" : ".xyz";
    return "texture(" + Sampler(unit, kind) + ", (" + coords + ")" + part + ")";
  };
  switch (ins.opcode) {
    case kTex:
      if (minor >= 4) {  // texld r<n>, t<m> / r<m>: sampler n
        Write(ins, texAny(m, src()));
      } else {
        needT();
        // A stage whose texture transform flags ask for projection divides the coordinates by w first.
        Write(ins, texAny(m, "gk_Projected(" + TexCoord(m) + ", " + ms + ")"));
      }
      return;
    case kTexCoord:
      if (minor >= 4) {  // texcrd
        // texcrd passes the coordinate's xyz through with w set to 1.
        Write(ins, "vec4((" + src() + ").xyz, 1.0)");
      } else {
        needT();
        // texcoord clamps the stage's coordinates to [0, 1] and sets w to 1.
        Write(ins, "vec4(clamp(" + TexCoord(m) + ".xyz, 0.0, 1.0), 1.0)");
      }
      return;
    case kTexKill: {
      // Before ps_1_4 the texture register array t is tested directly; only xyz count, and any
      // negative component discards the pixel.
      std::string x = ins.dst.type == Reg::Addr && minor < 4 ? "t[" + ms + "]" : DstName(ins.dst);
      if (ins.dst.type == Reg::Addr) texcoordsUsed.insert(m);
      Line("if (any(lessThan((" + x + ").xyz, vec3(0.0)))) discard;");
      return;
    }
    case kTexBem:
    // texbem offsets stage m's coordinates by the 2x2 matrix in gk_bumpEnv[m] applied to the
    // source's xy (u gains x*du + z*dv, v gains y*du + w*dv); texbeml then scales the colour by
    // clamp(src.z * gk_bumpLum[m].x + gk_bumpLum[m].y, 0, 1).
    case kTexBemL: {
      needT();
      const std::string d = src();
      Line("gk_t.xy = " + TexCoord(m) + ".xy + vec2(dot(gk_bumpEnv[" + ms + "].xz, (" + d +
           ").xy), dot(gk_bumpEnv[" + ms + "].yw, (" + d + ").xy));");
      std::string v = tex2d(m, "gk_t.xy");
      if (ins.opcode == kTexBemL) {
        v = "(" + v + ") * clamp((" + d + ").z * gk_bumpLum[" + ms + "].x + gk_bumpLum[" + ms +
            "].y, 0.0, 1.0)";
      }
      Write(ins, v);
      return;
    }
    // texreg2ar reads the source's alpha and red as u and v, texreg2gb green and blue, texreg2rgb
    // red and green.
    case kTexReg2Ar:
      needT();
      Write(ins, tex2d(m, "(" + src() + ").wx"));
      return;
    case kTexReg2Gb:
      needT();
      Write(ins, tex2d(m, "(" + src() + ").yz"));
      return;
    case kTexReg2Rgb:
      needT();
      Write(ins, tex2d(m, "(" + src() + ").xy"));
      return;
    case kTexDp3Tex:
      needT();
      // The dot product is used as u with v at 0 on a flat texture.
      Write(ins, tex2d(m, "vec2(dot(" + TexCoord(m) + ".xyz, (" + src() + ").xyz), 0.0)"));
      return;
    case kTexDp3:
      needT();
      // texdp3 writes the dot product to all four components without sampling.
      Write(ins, "vec4(dot(" + TexCoord(m) + ".xyz, (" + src() + ").xyz))");
      return;
    case kTexM3x2Pad:
    // Each pad fills the next row of gk_m (x, then y) and stores the w of its coordinates in
    // gk_eye for texm3x3vspec; texm3x2 allows one pad and texm3x3 two.
    case kTexM3x3Pad: {
      needT();
      const int limit = ins.opcode == kTexM3x2Pad ? 1 : 2;
      if (texmStep >= limit) Fail("too many pad instructions in a row");
      Line(std::string("gk_m.") + kComp[texmStep] + " = dot(" + TexCoord(m) + ".xyz, (" + src() + ").xyz);");
      if (texmStep == 0) Line("gk_eye.x = " + TexCoord(m) + ".w;");
      if (texmStep == 1) Line("gk_eye.y = " + TexCoord(m) + ".w;");
      ++texmStep;
      return;
    }
    case kTexM3x2Tex:
    case kTexM3x2Depth: {
      needT();
      // Exactly one pad must precede; gk_m.y completes the two rows, then texm3x2tex samples at
      // gk_m.xy and texm3x2depth writes x / y as depth, or 1.0 when y is 0.
      if (texmStep != 1) Fail("needs one texm3x2pad before it");
      texmStep = 0;
      Line("gk_m.y = dot(" + TexCoord(m) + ".xyz, (" + src() + ").xyz);");
      if (ins.opcode == kTexM3x2Tex) {
        Write(ins, tex2d(m, "gk_m.xy"));
      } else {
        writesDepth = true;
        Line("gk_oDepth = vec4(gk_m.y == 0.0 ? 1.0 : gk_m.x / gk_m.y);");
      }
      return;
    }
    case kTexM3x3Tex:
    case kTexM3x3:
    case kTexM3x3Spec:
    case kTexM3x3VSpec: {
      needT();
      // Exactly two pads must precede; gk_m.z completes the three rows, and the spec forms sample
      // along the eye vector reflected about gk_m, with the eye from the second source for
      // texm3x3spec or from the three rows' w values for texm3x3vspec.
      if (texmStep != 2) Fail("needs two texm3x3pad before it");
      texmStep = 0;
      Line("gk_m.z = dot(" + TexCoord(m) + ".xyz, (" + src() + ").xyz);");
      std::string coord = "gk_m";
      if (ins.opcode == kTexM3x3Spec || ins.opcode == kTexM3x3VSpec) {
        if (ins.opcode == kTexM3x3Spec) {
          if (ins.src.size() < 2) Fail("missing the eye vector");
          Line("gk_eye = (" + Src(ins.src[1]) + ").xyz;");
        } else {
          Line("gk_eye.z = " + TexCoord(m) + ".w;");
        }
        // gk_reflect computes 2n(n·e)/(n·n) - e, with n·n kept away from zero.
        coord = "gk_reflect(gk_m, gk_eye)";
      }
      if (ins.opcode == kTexM3x3) {
        Write(ins, "vec4(gk_m, 1.0)");
      } else {
        // These instructions read a cube map unless the unit is known to be a volume texture; a
        // flat declaration still gives cube.
        const SamplerBinding::Kind kind =
            kindOf(m, SamplerBinding::Kind::Cube) == SamplerBinding::Kind::Volume
                ? SamplerBinding::Kind::Volume
                : SamplerBinding::Kind::Cube;
        Write(ins, "texture(" + Sampler(m, kind) + ", " + coord + ")");
      }
      return;
    }
    case kTexDepth:
      // texdepth writes x / y of its destination as depth, or 1.0 when y is 0.
      writesDepth = true;
      Line("gk_oDepth = vec4(" + DstName(ins.dst) + ".y == 0.0 ? 1.0 : " + DstName(ins.dst) + ".x / " +
           DstName(ins.dst) + ".y);");
      return;
    case kBem: {
      // bem writes the offset coordinates without sampling; the destination index picks the bump
      // matrix, so it must be 0 to 7.
      if (ins.src.size() < 2) Fail("missing sources");
      const std::string s0 = Src(ins.src[0]), s1 = Src(ins.src[1]);
      if (m >= 8) Fail("bump stage out of range");
      Write(ins, "vec4((" + s0 + ").xy + vec2(dot(gk_bumpEnv[" + ms + "].xz, (" + s1 +
                     ").xy), dot(gk_bumpEnv[" + ms + "].yw, (" + s1 + ").xy)), 0.0, 0.0)");
      return;
    }
    default:
      Fail("is not a texture instruction");
  }
}

// Builds one vec4 expression for an arithmetic instruction and hands it to Write; scalar results
// are replicated to all four components so the write mask picks what lands.
void Translator::EmitArithmetic(const Instruction& ins) {
  const auto& s = ins.src;
  auto S = [&](size_t i) {
    if (i >= s.size()) Fail("missing source operand");
    return Src(s[i]);
  };
  auto V = [](const std::string& scalar) { return "vec4(" + scalar + ")"; };
  std::string v;
  switch (ins.opcode) {
    case kMov:
    case kMova:
      v = S(0);
      break;
    case kAdd:
      v = S(0) + " + " + S(1);
      break;
    case kSub:
      v = S(0) + " - " + S(1);
      break;
    case kMul:
      v = S(0) + " * " + S(1);
      break;
    case kMad:
      v = S(0) + " * " + S(1) + " + " + S(2);
      break;
    case kRcp:
      // gk_rcp returns a fixed value for 0 instead of dividing.
      v = V("gk_rcp(" + Scalar(s[0]) + ")");
      break;
    case kRsq:
      // The magnitude is taken first, so rsq of -4 gives 0.5.
      v = V("gk_rcp(sqrt(abs(" + Scalar(s[0]) + ")))");
      break;
    case kDp3:
      // dp3 ignores w; dp4 uses all four components.
      v = V("dot((" + S(0) + ").xyz, (" + S(1) + ").xyz)");
      break;
    case kDp4:
      v = V("dot(" + S(0) + ", " + S(1) + ")");
      break;
    case kMin:
      v = "min(" + S(0) + ", " + S(1) + ")";
      break;
    case kMax:
      v = "max(" + S(0) + ", " + S(1) + ")";
      break;
    case kSlt:
      // Each component becomes 1.0 where the comparison holds and 0.0 otherwise.
      v = "vec4(lessThan(" + S(0) + ", " + S(1) + "))";
      break;
    case kSge:
      v = "vec4(greaterThanEqual(" + S(0) + ", " + S(1) + "))";
      break;
    case kExp:
      v = V("exp2(" + Scalar(s[0]) + ")");
      break;
    case kLog:
      // gk_log takes log2 of the magnitude and returns a fixed value for 0.
      v = V("gk_log(" + Scalar(s[0]) + ")");
      break;
    case kExpP:
      // The vertex 1.x partial forms fill four different components: gk_expp(2.5) gives (4.0, 0.5,
      // 5.657, 1.0) and gk_logp(8.0) gives (3.0, 1.0, 3.0, 1.0); the other models use the full exp
      // and log, replicated.
      v = !ps && major == 1 ? "gk_expp(" + Scalar(s[0]) + ")" : V("exp2(" + Scalar(s[0]) + ")");
      break;
    case kLogP:
      v = !ps && major == 1 ? "gk_logp(" + Scalar(s[0]) + ")" : V("gk_log(" + Scalar(s[0]) + ")");
      break;
    case kPow:
      // gk_pow raises the magnitude of the base, so pow(-2, 3) gives 8.
      v = V("gk_pow(" + Scalar(s[0]) + ", " + Scalar(s.at(1)) + ")");
      break;
    case kLit:
      // gk_lit returns (1, max(x, 0), y raised to w with w clamped to ±128 when x and y are both
      // positive and 0 otherwise, 1).
      v = "gk_lit(" + S(0) + ")";
      break;
    case kDst:
      // dst builds (1, s0.y * s1.y, s0.z, s1.w).
      v = "vec4(1.0, (" + S(0) + ").y * (" + S(1) + ").y, (" + S(0) + ").z, (" + S(1) + ").w)";
      break;
    case kLrp:
      // mix(s2, s1, s0) equals s0 * s1 + (1 - s0) * s2, the lrp order.
      v = "mix(" + S(2) + ", " + S(1) + ", " + S(0) + ")";
      break;
    case kFrc:
      v = "fract(" + S(0) + ")";
      break;
    case kAbs:
      v = "abs(" + S(0) + ")";
      break;
    case kSgn:
      v = "sign(" + S(0) + ")";
      break;
    case kNrm:
      v = "gk_nrm(" + S(0) + ")";
      break;
    case kCrs:
      v = "vec4(cross((" + S(0) + ").xyz, (" + S(1) + ").xyz), 0.0)";
      break;
    case kSinCos:
      // Cosine lands in x and sine in y; the write mask picks which are kept.
      v = "vec4(cos(" + Scalar(s[0]) + "), sin(" + Scalar(s[0]) + "), 0.0, 0.0)";
      break;
    case kCnd:
      // ps 1.0 to 1.3 test only s0.w and pick the whole of s1 or s2; later models choose per
      // component through mix with a boolean vector.
      if (ps && major == 1 && minor < 4) {
        v = "(" + S(0) + ").w > 0.5 ? " + S(1) + " : " + S(2);
      } else {
        v = "mix(" + S(2) + ", " + S(1) + ", greaterThan(" + S(0) + ", vec4(0.5)))";
      }
      break;
    case kCmp:
      // Each component takes s1 where s0 is at least 0, otherwise s2.
      v = "mix(" + S(2) + ", " + S(1) + ", greaterThanEqual(" + S(0) + ", vec4(0.0)))";
      break;
    case kDp2Add:
      v = V("dot((" + S(0) + ").xy, (" + S(1) + ").xy) + (" + S(2) + ").x");
      break;
    case kDsx:
      v = "dFdx(" + S(0) + ")";
      break;
    case kDsy:
      // The same gk_fragFixup.x that flips vPos's y flips the sign of the y derivative.
      v = "dFdy(" + S(0) + ") * gk_fragFixup.x";
      break;
    case kM4x4:
    case kM4x3:
    case kM3x4:
    case kM3x3:
    case kM3x2: {
      // Rows are successive constant registers from the second operand: m3x3 r0, v0, c4 gives dot3
      // of v0 with c4, c5 and c6 in x, y and z and 0.0 in w; m4x4 and m4x3 use dot4, m3x2 fills
      // two rows.
      const int rows = ins.opcode == kM4x4 || ins.opcode == kM3x4 ? 4 : ins.opcode == kM3x2 ? 2 : 3;
      const bool four = ins.opcode == kM4x4 || ins.opcode == kM4x3;
      if (s.size() < 2) Fail("missing source operand");
      const std::string a = S(0);
      v = "vec4(";
      for (int r = 0; r < 4; ++r) {
        if (r) v += ", ";
        if (r >= rows) {
          v += "0.0";
          continue;
        }
        const std::string row = Src(s[1], r);
        v += four ? "dot(" + a + ", " + row + ")" : "dot((" + a + ").xyz, (" + row + ").xyz)";
      }
      v += ")";
      break;
    }
    default:
      Fail("is not supported");
  }
  Write(ins, v);
}

// Emits one instruction: flow control, labels and calls are handled here, 1.x pixel texture
// operations go to EmitTexture1x, the later texture operations are handled below, and all else
// goes to EmitArithmetic.
void Translator::Emit(const Instruction& ins) {
  current = &ins;
  // Between the first pad and its matrix instruction no other opcode may appear, since gk_m holds
  // the rows in progress.
  if (texmStep && ins.opcode != kTexM3x2Pad && ins.opcode != kTexM3x3Pad && ins.opcode != kTexM3x2Tex &&
      ins.opcode != kTexM3x2Depth && ins.opcode != kTexM3x3Tex && ins.opcode != kTexM3x3 &&
      ins.opcode != kTexM3x3Spec && ins.opcode != kTexM3x3VSpec) {
    Fail("a texm pad instruction is not followed by the rest of its matrix");
  }
  if (functionEnded && ins.opcode != kLabel) return;  // unreachable code after a function's ret
  // Pushes a block and indents; it fails once 24 blocks are already open.
  auto openBlock = [&](Flow::Kind kind, const std::string& head) {
    if (int(flow.size()) >= kMaxNesting) Fail("blocks nest too deep");
    Line(head);
    flow.push_back({kind});
    indent += "  ";
  };
  // The closing opcode must match the innermost open block, so endif cannot close a loop.
  auto closeBlock = [&](Flow::Kind kind, const std::string& tail) {
    if (flow.empty() || flow.back().kind != kind) Fail("does not close the block it is in");
    flow.pop_back();
    indent.resize(indent.size() - 2);
    Line(tail);
  };
  // True when any enclosing block is a loop or rep, even with if blocks between.
  auto inLoop = [&]() {
    for (const Flow& f : flow) {
      if (f.kind != Flow::If) return true;
    }
    return false;
  };
  switch (ins.opcode) {
    case kNop:
    case kPhase:
    case kDcl:
    case kDef:
    case kDefI:
    case kDefB:
      return;
    case kIf:
      openBlock(Flow::If, "if (" + BoolSrc(ins.src.at(0)) + ") {");
      return;
    case kIfc:
      // ifc compares the first components of its two sources.
      openBlock(Flow::If, "if (" + Compare(ins.control, Scalar(ins.src[0]), Scalar(ins.src[1])) + ") {");
      return;
    case kElse:
      // The indent is lowered and raised again so "} else {" lines up with its if.
      if (flow.empty() || flow.back().kind != Flow::If || flow.back().sawElse) Fail("is not inside an if");
      flow.back().sawElse = true;
      indent.resize(indent.size() - 2);
      Line("} else {");
      indent += "  ";
      return;
    case kEndIf:
      closeBlock(Flow::If, "}");
      return;
    // The integer constant gives the count in x, the first aL in y and the step in z; i = (3, 0,
    // 2) runs three times with aL at 0, 2 and 4, and counts are capped at 255.
    case kLoop: {
      const Param& counter = ins.src.at(1);
      if (ins.src[0].type != Reg::Loop || counter.type != Reg::ConstInt || counter.index >= 16) {
        Fail("needs aL and an integer constant");
      }
      // d is the nesting depth, so each nesting level gets its own gk_l, gk_saved and gk_k names
      // and an inner loop restores the outer aL when it ends.
      const std::string d = std::to_string(flow.size());
      Line("{");
      Line("ivec4 gk_l" + d + " = gk_I(" + std::to_string(counter.index) + ");");
      Line("int gk_saved" + d + " = aL;");
      Line("aL = gk_l" + d + ".y;");
      openBlock(Flow::Loop, "for (int gk_k" + d + " = 0; gk_k" + d + " < min(gk_l" + d + ".x, 255); ++gk_k" +
                                d + ", aL += gk_l" + d + ".z) {");
      // Each iteration of every loop and rep draws on the single gk_budget, wherever it runs.
      Line("if (--gk_budget < 0) break;");
      return;
    }
    case kEndLoop: {
      closeBlock(Flow::Loop, "}");
      // After the block is popped flow.size() equals the depth used when the loop opened, so this
      // names the matching gk_saved.
      Line("aL = gk_saved" + std::to_string(flow.size()) + ";");
      Line("}");
      return;
    }
    case kRep: {
      const Param& counter = ins.src.at(0);
      if (counter.type != Reg::ConstInt || counter.index >= 16) Fail("needs an integer constant");
      // rep uses only the count in x and leaves aL alone.
      const std::string d = std::to_string(flow.size());
      openBlock(Flow::Rep, "for (int gk_k" + d + " = 0; gk_k" + d + " < min(gk_I(" +
                               std::to_string(counter.index) + ").x, 255); ++gk_k" + d + ") {");
      Line("if (--gk_budget < 0) break;");
      return;
    }
    case kEndRep:
      closeBlock(Flow::Rep, "}");
      return;
    case kBreak:
      if (!inLoop()) Fail("is not inside a loop");
      Line("break;");
      return;
    case kBreakC:
      if (!inLoop()) Fail("is not inside a loop");
      Line("if (" + Compare(ins.control, Scalar(ins.src[0]), Scalar(ins.src[1])) + ") break;");
      return;
    case kBreakP:
      if (!inLoop()) Fail("is not inside a loop");
      Line("if (" + BoolSrc(ins.src.at(0)) + ") break;");
      return;
    case kSetP: {
      if (ins.dst.type != Reg::Predicate) Fail("must write the predicate");
      // setp compares component by component into gk_tb, then copies only the masked components
      // into p0.
      static const char* const kFns[] = {nullptr,    "greaterThan", "equal",        "greaterThanEqual",
                                         "lessThan", "notEqual",    "lessThanEqual"};
      if (ins.control == 0 || ins.control > 6) Fail("unknown comparison");
      Line("gk_tb = " + std::string(kFns[ins.control]) + "(" + Src(ins.src[0]) + ", " + Src(ins.src[1]) +
           ");");
      const std::string m = Mask(ins.dst.mask);
      if (!m.empty()) Line("p0." + m + " = gk_tb." + m + ";");
      return;
    }
    case kCall:
    case kCallNz: {
      const Param& label = ins.src.at(0);
      if (label.type != Reg::Label || label.index >= 2048) Fail("needs a label");
      // The caller-to-label edge is checked by CheckCalls after emission; the call itself is a
      // plain GLSL function call.
      calls[function].insert(label.index);
      const std::string call = "gk_l" + std::to_string(label.index) + "();";
      if (ins.opcode == kCall) {
        Line(call);
      } else {
        Line("if (" + BoolSrc(ins.src.at(1)) + ") " + call);
      }
      return;
    }
    case kRet:
      // A ret outside any block ends the function, and the code after it up to the next label is
      // skipped; inside a block it becomes return.
      if (flow.empty()) {
        functionEnded = true;
      } else {
        Line("return;");
      }
      return;
    case kLabel: {
      if (!flow.empty()) Fail("a label inside a block");
      const Param& label = ins.src.at(0);
      if (label.type != Reg::Label || label.index >= 2048) Fail("needs a label");
      if (functions.count(int(label.index)) || int(label.index) == function)
        Fail("the label is defined twice");
      // The finished body is stored under the previous key (-1 for main) and a new empty body
      // starts for this label.
      functions[function] = body.str();
      body.str("");
      function = int(label.index);
      functionEnded = false;
      return;
    }
    default:
      break;
  }
  // The range test takes every opcode whose enumeration value lies between kTexBem and
  // kTexM3x3VSpec.
  const bool ps1Texture =
      ps && major == 1 &&
      (ins.opcode == kTex || ins.opcode == kTexCoord || ins.opcode == kTexKill ||
       (ins.opcode >= kTexBem && ins.opcode <= kTexM3x3VSpec) || ins.opcode == kTexReg2Rgb ||
       ins.opcode == kTexDp3Tex || ins.opcode == kTexM3x2Depth || ins.opcode == kTexDp3 ||
       ins.opcode == kTexM3x3 || ins.opcode == kTexDepth || ins.opcode == kBem);
  if (ps1Texture) {
    EmitTexture1x(ins);
    return;
  }
  switch (ins.opcode) {
    case kTex:
    case kTexLdd:
    case kTexLdl: {
      if (ins.src.size() < 2 || ins.src[1].type != Reg::Sampler) Fail("needs a sampler");
      if (!ps && ins.opcode != kTexLdl) Fail("vertex shaders sample only with texldl");
      std::string v = Sample(ins.src[1].index, Src(ins.src[0]), ins);
      // A swizzle on the sampler operand rearranges the fetched colour.
      if (ins.src[1].swizzle != 0xE4) v = "(" + v + ")." + Swizzle(ins.src[1].swizzle);
      Write(ins, v);
      return;
    }
    case kTexKill: {
      // The register is read raw, without swizzle or modifier; the write mask names the components
      // tested, an empty mask tests all four, and mask .xy emits lessThan(x.xy, vec2(0.0)).
      Param reg = ins.dst;
      reg.swizzle = 0xE4;
      reg.modifier = 0;
      const std::string x = "(" + Base(reg, 0) + ")";
      std::string m = Mask(ins.dst.mask);
      if (m.empty()) m = "xyzw";
      if (m.size() == 1) {
        Line("if (" + x + "." + m + " < 0.0) discard;");
      } else {
        Line("if (any(lessThan(" + x + "." + m + ", vec" + std::to_string(m.size()) + "(0.0)))) discard;");
      }
      return;
    }
    default:
      EmitArithmetic(ins);
  }
}

// Checks the call graph after emission: every call target must be defined, and a depth-first walk
// marks functions on the current path so that reaching one again, as in l1 calling l2 calling l1,
// fails; main is a node keyed -1.
void Translator::CheckCalls() {
  for (const auto& [from, targets] : calls) {
    for (uint32_t target : targets) {
      if (!labelsDefined.count(target)) {
        throw Failure{"call: label l" + std::to_string(target) + " is not defined"};
      }
    }
  }
  // Calls may not recurse: GLSL has no recursion, and a shader that recursed would never end.
  std::map<int, int> state;  // 0 unseen, 1 on the path, 2 done
  std::function<void(int)> visit = [&](int f) {
    state[f] = 1;
    if (auto it = calls.find(f); it != calls.end()) {
      for (uint32_t t : it->second) {
        if (state[int(t)] == 1) throw Failure{"call: label l" + std::to_string(t) + " calls itself"};
        if (state[int(t)] == 0) visit(int(t));
      }
    }
    state[f] = 2;
  };
  for (const auto& [from, targets] : calls) {
    if (state[from] == 0) visit(from);
  }
}

// GLSL helpers appended to every shader; they special-case zero where a plain expression would
// divide by it or take its logarithm.
const char kHelpers[] =
    "float gk_rcp(float x) { return x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / x; }\n"
    "float gk_log(float x) { return x == 0.0 ? uintBitsToFloat(0xFF800000u) : log2(abs(x)); }\n"
    "float gk_pow(float x, float y) { return exp2(y * gk_log(x)); }\n"
    "vec4 gk_divide(vec4 v, float d) { return d == 0.0 ? v : vec4(v.xy / d, v.zw); }\n"
    "vec4 gk_nrm(vec4 v) { float l = dot(v.xyz, v.xyz); return l > 0.0 ? v * inversesqrt(l) : vec4(0.0); }\n"
    "vec4 gk_lit(vec4 s) {\n"
    "  float y = max(s.x, 0.0);\n"
    "  float z = s.x > 0.0 && s.y > 0.0 ? exp2(clamp(s.w, -128.0, 128.0) * log2(s.y)) : 0.0;\n"
    "  return vec4(1.0, y, z, 1.0);\n"
    "}\n"
    "vec4 gk_expp(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n"
    "vec4 gk_logp(float x) {\n"
    "  float a = abs(x);\n"
    "  if (a == 0.0) return vec4(uintBitsToFloat(0xFF800000u), 1.0, uintBitsToFloat(0xFF800000u), 1.0);\n"
    "  float e = floor(log2(a));\n"
    "  return vec4(e, a / exp2(e), log2(a), 1.0);\n"
    "}\n"
    "vec3 gk_reflect(vec3 n, vec3 e) { return 2.0 * n * dot(n, e) / max(dot(n, n), 1e-30) - e; }\n";

// Builds every global declaration; it reads the usage recorded during emission, so it must run
// after the whole shader is emitted.
std::string Translator::Declarations() {
  std::ostringstream d;
  d << "#version 330 core\n";
  const char* pfx = ps ? "gk_p" : "gk_v";
  // Stage-prefixed uniform arrays: 224 or 256 float constants, 16 integer and 16 boolean
  // constants.
  d << "uniform vec4 " << pfx << "c[" << (ps ? 224 : 256) << "];\n";
  d << "uniform ivec4 " << pfx << "i[16];\nuniform bool " << pfx << "b[16];\n";
  if (ps) {
    // The default (1, -0.5) leaves vPos.y as gl_FragCoord.y - 0.5 and keeps dsy unchanged.
    d << "uniform vec4 gk_fragFixup = vec4(1.0, -0.5, 0.0, 0.0);\n";
    d << "uniform vec4 gk_bumpEnv[8];\nuniform vec4 gk_bumpLum[8];\n";
    // ps 1.0 to 1.3 read a per-stage projection flag through gk_Projected.
    if (major == 1 && minor < 4)
      d << "uniform bool gk_texProjected[8];\n"
           "vec4 gk_Projected(vec4 t, int stage) { return gk_texProjected[stage] ? t / t.w : t; }\n";
  } else {
    // The default (0, -1, 0) is applied to the position in Epilogue.
    d << "uniform vec4 gk_posFixup = vec4(0.0, -1.0, 0.0, 0.0);\n";
  }
  // Units come out in key order, with vertex samplers (keys 100 and up) after pixel ones.
  for (const auto& [key, kind] : samplersUsed) {
    const bool vertex = key >= 100;
    const char* type = kind == SamplerBinding::Kind::Cube     ? "samplerCube"
                       : kind == SamplerBinding::Kind::Volume ? "sampler3D"
                                                              : "sampler2D";
    d << "uniform " << type << " " << (vertex ? "gk_vs" : "gk_s") << (key % 100) << ";\n";
  }
  // Values passed between the stages.
  if (ps) {
    // Before 3.0 varyings follow fixed names for the registers read; ps_3_0 names them by declared
    // usage, so dcl_texcoord0 v1 gives "in vec4 gk_v_TEXCOORD0", and duplicates collapse in the
    // set.
    if (major < 3) {
      for (uint32_t c : colorsUsed) d << "in vec4 gk_v_COLOR" << c << ";\n";
      for (uint32_t t : texcoordsUsed) d << "in vec4 gk_v_TEXCOORD" << t << ";\n";
    } else {
      std::set<std::string> names;
      for (const auto& [reg, decls] : inputDecls) {
        for (const Decl& decl : decls) names.insert(UsageName(decl.usage) + std::to_string(decl.usageIndex));
      }
      for (const std::string& n : names) d << "in vec4 gk_v_" << n << ";\n";
    }
    // One output per colour target, at locations 0 up to colorOutputs - 1.
    for (uint32_t i = 0; i < colorOutputs; ++i) {
      d << "layout(location = " << i << ") out vec4 gk_FragColor" << i << ";\n";
    }
  } else {
    // Two registers may read the same attribute.
    std::set<std::string> attributes;
    for (const auto& [reg, decls] : inputDecls) {
      for (const Decl& decl : decls)
        attributes.insert(UsageName(decl.usage) + std::to_string(decl.usageIndex));
    }
    for (const std::string& a : attributes) d << "in vec4 gk_in_" << a << ";\n";
    // Vertex shaders always output COLOR0, COLOR1, FOG0 and TEXCOORD0 to 9 so a pixel shader's
    // inputs find a match; vs_3_0 adds its other declared usages.
    std::set<std::string> names = {"COLOR0", "COLOR1", "FOG0"};
    for (int t = 0; t < 10; ++t) names.insert("TEXCOORD" + std::to_string(t));
    for (const auto& [reg, decls] : outputDecls) {
      for (const Decl& decl : decls) {
        if ((decl.usage == 0 && decl.usageIndex == 0) || decl.usage == 4)
          continue;  // gl_Position, gl_PointSize
        names.insert(UsageName(decl.usage) + std::to_string(decl.usageIndex));
      }
    }
    for (const std::string& n : names) d << "out vec4 gk_v_" << n << ";\n";
  }
  // Registers.
  d << "vec4 r[" << std::max<uint32_t>(tempCount, 1) << "];\n";
  d << "vec4 v[" << (ps ? (major >= 3 ? 10 : 2) : 16) << "];\n";
  // Shared scratch and state: gk_t, gk_ti and gk_tb hold values before masking, p0 starts all
  // false and gk_budget is global, so all functions share one loop budget.
  d << "vec4 gk_t;\nivec4 gk_ti;\nbvec4 gk_tb;\nbvec4 p0 = bvec4(false);\nint aL = 0;\nint gk_budget = "
    << kLoopBudget << ";\n";
  if (ps) {
    if (major < 3) d << "vec4 t[8];\n";
    d << "vec4 gk_co;\nvec4 gk_oC[4];\nvec4 gk_oDepth;\nvec4 gk_vPos;\nvec4 gk_vFace;\nvec3 gk_m;\nvec3 "
         "gk_eye;\n";
  } else {
    d << "ivec4 a0 = ivec4(0);\n";
    if (major >= 3) {
      d << "vec4 gk_o[12];\n";
    } else {
      d << "vec4 gk_oPos;\nvec4 gk_oFog;\nvec4 gk_oPts;\nvec4 gk_oD[2];\nvec4 gk_oT[8];\n";
    }
  }
  // Constants: the shader's own def values take the place of the uniform entries.
  for (const auto& [index, bits] : defF) {
    // Float keeps each def value's exact bits.
    d << "const vec4 gk_def" << index << " = vec4(" << Float(bits[0]) << ", " << Float(bits[1]) << ", "
      << Float(bits[2]) << ", " << Float(bits[3]) << ");\n";
  }
  // gk_C serves relative constant reads: a def index returns its const, so def c3 adds "if (i ==
  // 3) return gk_def3;", and an index out of range gives zero.
  d << "vec4 gk_C(int i) {\n";
  for (const auto& [index, bits] : defF) d << "  if (i == " << index << ") return gk_def" << index << ";\n";
  d << "  return i >= 0 && i < " << (ps ? 224 : 256) << " ? " << pfx << "c[i] : vec4(0.0);\n}\n";
  d << "ivec4 gk_I(int i) {\n";
  // defi words are printed as signed integers, so 0xFFFFFFFF becomes -1.
  for (const auto& [index, v] : defI) {
    d << "  if (i == " << index << ") return ivec4(" << int32_t(v[0]) << ", " << int32_t(v[1]) << ", "
      << int32_t(v[2]) << ", " << int32_t(v[3]) << ");\n";
  }
  d << "  return " << pfx << "i[i];\n}\n";
  d << "bool gk_B(int i) {\n";
  for (const auto& [index, v] : defB)
    d << "  if (i == " << index << ") return " << (v ? "true" : "false") << ";\n";
  d << "  return " << pfx << "b[i];\n}\n";
  d << kHelpers;
  return d.str();
}

// Builds the code main runs before gk_main: every register is zeroed and the inputs are loaded.
std::string Translator::Prologue() {
  std::ostringstream p;
  // Constant indices only, so that GL can keep each register apart rather than as an array in memory.
  auto fill = [&p](const char* name, uint32_t count, const char* value) {
    for (uint32_t i = 0; i < count; ++i) p << "  " << name << "[" << i << "] = " << value << ";\n";
  };
  fill("r", std::max<uint32_t>(tempCount, 1), "vec4(0.0)");
  fill("v", ps ? (major >= 3 ? 10 : 2) : 16, "vec4(0.0)");
  if (ps) {
    if (major < 3) {
      // Colour inputs before 3.0 are clamped to [0, 1] as they are loaded.
      for (uint32_t c : colorsUsed) p << "  v[" << c << "] = clamp(gk_v_COLOR" << c << ", 0.0, 1.0);\n";
      fill("t", 8, "vec4(0.0)");
      for (uint32_t t : texcoordsUsed) p << "  t[" << t << "] = gk_v_TEXCOORD" << t << ";\n";
    } else {
      for (const auto& [reg, decls] : inputDecls) {
        for (const Decl& decl : decls) {
          // Each ps_3_0 declaration loads only its masked components, so several partial
          // declarations of one register combine; mask 0 counts as full.
          const std::string m = decl.mask == 0xF || decl.mask == 0 ? "" : "." + Mask(decl.mask);
          p << "  v[" << reg << "]" << m << " = gk_v_" << UsageName(decl.usage) << decl.usageIndex << m
            << ";\n";
        }
      }
    }
    fill("gk_oC", 4, "vec4(0.0)");
    // Depth starts at the fragment's own depth; it reaches gl_FragDepth only when the shader
    // writes depth.
    p << "  gk_oDepth = vec4(gl_FragCoord.z);\n";
    // vPos puts the pixel at an integer x and flips or shifts y through gk_fragFixup: with the
    // default, y becomes gl_FragCoord.y - 0.5.
    p << "  gk_vPos = vec4(gl_FragCoord.x - 0.5, gl_FragCoord.y * gk_fragFixup.x + gk_fragFixup.y, 0.0, "
         "0.0);\n";
    p << "  gk_vFace = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
    p << "  gk_m = vec3(0.0);\n  gk_eye = vec3(0.0);\n";
  } else {
    for (const auto& [reg, decls] : inputDecls) {
      for (const Decl& decl : decls)
        p << "  v[" << reg << "] = gk_in_" << UsageName(decl.usage) << decl.usageIndex << ";\n";
    }
    if (major >= 3) {
      // Outputs start with w = 1 and the point size at 1.
      fill("gk_o", 12, "vec4(0.0, 0.0, 0.0, 1.0)");
    } else {
      p << "  gk_oPos = vec4(0.0, 0.0, 0.0, 1.0);\n  gk_oFog = vec4(0.0);\n  gk_oPts = vec4(1.0);\n";
      p << "  gk_oD[0] = vec4(0.0);\n  gk_oD[1] = vec4(0.0);\n";
      fill("gk_oT", 8, "vec4(0.0, 0.0, 0.0, 1.0)");
    }
  }
  return p.str();
}

// Builds the code main runs after gk_main, copying the emulated output registers to the GL
// outputs.
std::string Translator::Epilogue() {
  std::ostringstream e;
  if (ps) {
    if (major == 1) {
      // 1.x pixel shaders output r0, clamped to [0, 1].
      e << "  gk_FragColor0 = clamp(r[0], 0.0, 1.0);\n";
    } else {
      for (uint32_t i = 0; i < colorOutputs; ++i) e << "  gk_FragColor" << i << " = gk_oC[" << i << "];\n";
    }
    // Depth goes out only when written, clamped to [0, 1].
    if (writesDepth) e << "  gl_FragDepth = clamp(gk_oDepth.x, 0.0, 1.0);\n";
    return e.str();
  }
  std::string position = "gk_oPos";
  std::set<std::string> written;
  // vs_3_0 takes the position from the register declared POSITION0, else (0, 0, 0, 1).
  if (major >= 3) {
    position = "vec4(0.0, 0.0, 0.0, 1.0)";
    for (const auto& [reg, decls] : outputDecls) {
      for (const Decl& decl : decls) {
        const std::string o = "gk_o[" + std::to_string(reg) + "]";
        if (decl.usage == 0 && decl.usageIndex == 0) {
          position = o;
        } else if (decl.usage == 4) {
          writesPointSize = true;
          e << "  gl_PointSize = " << o << ".x;\n";
        } else {
          const std::string name = UsageName(decl.usage) + std::to_string(decl.usageIndex);
          // The first declaration of a name resets the varying (w 0 for usage 10, 1 otherwise)
          // before its masked copy, so a later register supplying other components of the same
          // name adds to it.
          if (written.insert(name).second) {
            e << "  gk_v_" << name << " = vec4(0.0, 0.0, 0.0, " << (decl.usage == 10 ? "0.0" : "1.0")
              << ");\n";
          }
          const std::string m = decl.mask == 0xF || decl.mask == 0 ? "" : "." + Mask(decl.mask);
          e << "  gk_v_" << name << m << " = " << o << m << ";\n";
        }
      }
    }
    // Each varying Declarations declared but no register supplied gets a default value.
    for (const char* n : {"COLOR0", "COLOR1", "FOG0"}) {
      if (!written.count(n)) e << "  gk_v_" << n << " = vec4(0.0);\n";
    }
    for (int t = 0; t < 10; ++t) {
      if (!written.count("TEXCOORD" + std::to_string(t)))
        e << "  gk_v_TEXCOORD" << t << " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
  } else {
    // The models before 3.0 clamp the colours they pass on to [0, 1].
    e << "  gk_v_COLOR0 = clamp(gk_oD[0], 0.0, 1.0);\n  gk_v_COLOR1 = clamp(gk_oD[1], 0.0, 1.0);\n";
    for (int t = 0; t < 8; ++t) e << "  gk_v_TEXCOORD" << t << " = gk_oT[" << t << "];\n";
    // TEXCOORD8 and TEXCOORD9 have no oT register before 3.0 and get constant values.
    e << "  gk_v_TEXCOORD8 = vec4(0.0, 0.0, 0.0, 1.0);\n  gk_v_TEXCOORD9 = vec4(0.0, 0.0, 0.0, 1.0);\n";
    e << "  gk_v_FOG0 = vec4(gk_oFog.x);\n";
    if (writesPointSize) e << "  gl_PointSize = gk_oPts.x;\n";
  }
  // gl_Position gets x + fixup.x * w, y * fixup.y + fixup.z * w, and z mapped from [0, w] to [-w,
  // w]; with the default fixup, p = (1, 2, 0.5, 1) becomes (1, -2, 0, 1).
  e << "  vec4 p = " << position << ";\n";
  e << "  gl_Position = vec4(p.x + gk_posFixup.x * p.w, p.y * gk_posFixup.y + gk_posFixup.z * p.w, 2.0 * p.z "
       "- p.w, "
       "p.w);\n";
  return e.str();
}

// Runs the whole translation once in a fixed order: scan, emit each instruction, check blocks and
// calls, then build the prologue, epilogue and declarations from what emission recorded, and
// assemble the source and tables.
TranslatedShader Translator::Run() {
  if (code.instructions.size() > kMaxInstructions) {
    throw Failure{"the shader has more than " + std::to_string(kMaxInstructions) + " instructions"};
  }
  Scan();
  const auto& all = code.instructions;
  for (size_t i = 0; i < all.size(); ++i) {
    // A 1.x pixel instruction followed by a co-issued one, and not co-issued itself, defers its
    // write.
    deferWrite = ps && major == 1 && i + 1 < all.size() && all[i + 1].coissue && !all[i].coissue;
    Emit(all[i]);
    deferWrite = false;
    // The deferred write is flushed after the co-issued partner, so mov r0, c0 paired with a
    // co-issued mov r1, r0 leaves r1 with the old r0.
    if (!all[i].coissue) continue;
    for (const std::string& line : deferred) Line(line);
    deferred.clear();
  }
  // Writes still pending when the shader ends are flushed here.
  for (const std::string& line : deferred) Line(line);
  current = nullptr;
  if (!flow.empty()) throw Failure{"a block is not closed at the end of the shader"};
  if (texmStep) throw Failure{"a texm pad instruction ends the shader"};
  // The last function's body, or main's when there are no labels, is stored here.
  functions[function] = body.str();
  CheckCalls();

  TranslatedShader out;
  out.pixelShader = ps;
  out.major = major;
  out.minor = minor;
  std::ostringstream glsl;
  // Main is taken out as gk_main; the label functions follow in ascending label order.
  std::string main = functions[-1];
  functions.erase(-1);
  const std::string prologue = Prologue(), epilogue = Epilogue();
  glsl << Declarations();
  // Forward declarations let any function call any other regardless of order.
  for (const auto& [label, text] : functions) glsl << "void gk_l" << label << "();\n";
  glsl << "void gk_main() {\n" << main << "}\n";
  for (const auto& [label, text] : functions) glsl << "void gk_l" << label << "() {\n" << text << "}\n";
  // Labels that are defined but never called still need a body; those called but never defined were refused.
  glsl << "void main() {\n" << prologue << "  gk_main();\n" << epilogue << "}\n";
  out.glsl = glsl.str();
  for (const ConstantInfo& c : code.constants) {
    out.constants.push_back({c.name, c.set, c.registerIndex, c.registerCount});
  }
  // The key is split back into a unit number and a vertex flag.
  for (const auto& [key, kind] : samplersUsed) out.samplers.push_back({key % 100, kind, key >= 100});
  if (!ps) {
    // Vertex inputs are listed once per usage and index, so two registers declared dcl_texcoord0
    // share one attribute.
    for (const auto& [reg, decls] : inputDecls) {
      for (const Decl& decl : decls) {
        const bool listed = std::any_of(out.inputs.begin(), out.inputs.end(), [&](const VertexInput& in) {
          return in.usage == decl.usage && in.usageIndex == decl.usageIndex;
        });
        if (listed) continue;
        out.inputs.push_back({decl.usage, decl.usageIndex,
                              "gk_in_" + UsageName(decl.usage) + std::to_string(decl.usageIndex)});
      }
    }
  }
  return out;
}

}  // namespace

// Parse errors come back as ReadBytecode reports them; Failure messages come back as they are, and
// other standard exceptions, such as std::out_of_range from .at on a missing operand, get a
// prefix.
TranslateResult Translate(std::span<const uint32_t> tokens) {
  ReadResult read = ReadBytecode(tokens);
  if (!read.bytecode) return {std::nullopt, read.error};
  try {
    Translator translator(*read.bytecode);
    return {translator.Run(), {}};
  } catch (const Failure& failure) {
    return {std::nullopt, failure.message};
  } catch (const std::exception& e) {
    return {std::nullopt, std::string("the shader could not be translated: ") + e.what()};
  }
}

// Codes past the table fall back to a numbered name, so usage 20 gives "USAGE20".
std::string UsageName(uint32_t usage) {
  static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",     "PSIZE",
                                       "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                       "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
  if (usage < std::size(kNames)) return kNames[usage];
  return "USAGE" + std::to_string(usage);
}

}  // namespace gk::gfx::shader
