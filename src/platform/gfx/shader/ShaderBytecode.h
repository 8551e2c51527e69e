#pragma once
// Direct3D 9 shader bytecode, read into instructions with every count and offset checked. The translator,
// the assembler's tests and the effect tools share this reader.
//
// A shader is a stream of 32-bit tokens: the version token (0xFFFE0000 | major << 8 | minor for vertex
// shaders, 0xFFFF0000 | ... for pixel shaders), instructions, comments, and the end token 0x0000FFFF. An
// instruction token holds the opcode (bits 0-15), controls (16-23), the length of its operands in tokens
// (24-27, from the 2.0 models on; the 1.x models imply it by the opcode), predication (28) and co-issue (30).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/shader/ShaderTranslator.h"

namespace gk::gfx::shader {

enum class Reg : uint8_t {
  Temp = 0,
  Input = 1,
  Const = 2,
  Addr = 3,  // a0 in vertex shaders, t (texture coordinates) in pixel shaders
  RastOut = 4,
  AttrOut = 5,
  TexCrdOut = 6,  // oT in the vertex models before 3.0, o in vs_3_0
  ConstInt = 7,
  ColorOut = 8,
  DepthOut = 9,
  Sampler = 10,
  Const2 = 11,
  Const3 = 12,
  Const4 = 13,
  ConstBool = 14,
  Loop = 15,
  TempFloat16 = 16,
  MiscType = 17,  // vPos (0), vFace (1)
  Label = 18,
  Predicate = 19,
};

enum Op : uint16_t {
  kNop = 0,
  kMov,
  kAdd,
  kSub,
  kMad,
  kMul,
  kRcp,
  kRsq,
  kDp3,
  kDp4,
  kMin,
  kMax,
  kSlt,
  kSge,
  kExp,
  kLog,
  kLit,
  kDst,
  kLrp,
  kFrc,
  kM4x4,
  kM4x3,
  kM3x4,
  kM3x3,
  kM3x2,
  kCall,
  kCallNz,
  kLoop,
  kRet,
  kEndLoop,
  kLabel,
  kDcl,
  kPow,
  kCrs,
  kSgn,
  kAbs,
  kNrm,
  kSinCos,
  kRep,
  kEndRep,
  kIf,
  kIfc,
  kElse,
  kEndIf,
  kBreak,
  kBreakC,
  kMova,
  kDefB,
  kDefI,
  kTexCoord = 64,
  kTexKill,
  kTex,
  kTexBem,
  kTexBemL,
  kTexReg2Ar,
  kTexReg2Gb,
  kTexM3x2Pad,
  kTexM3x2Tex,
  kTexM3x3Pad,
  kTexM3x3Tex,
  kReserved0,
  kTexM3x3Spec,
  kTexM3x3VSpec,
  kExpP,
  kLogP,
  kCnd,
  kDef,
  kTexReg2Rgb,
  kTexDp3Tex,
  kTexM3x2Depth,
  kTexDp3,
  kTexM3x3,
  kTexDepth,
  kCmp,
  kBem,
  kDp2Add,
  kDsx,
  kDsy,
  kTexLdd,
  kSetP,
  kTexLdl,
  kBreakP,
  kPhase = 0xFFFD,
  kComment = 0xFFFE,
  kEnd = 0xFFFF,
};

// Source modifiers (bits 24-27 of a source token).
enum SrcMod : uint8_t {
  kModNone = 0,
  kModNeg,
  kModBias,
  kModBiasNeg,
  kModSign,
  kModSignNeg,
  kModComp,
  kModX2,
  kModX2Neg,
  kModDz,
  kModDw,
  kModAbs,
  kModAbsNeg,
  kModNot,
};
// Result modifiers (bits 20-23 of a destination token).
enum : uint8_t { kResultSat = 1, kResultPp = 2, kResultCentroid = 4 };

struct Param {
  Reg type = Reg::Temp;
  uint32_t index = 0;
  uint32_t mask = 0xF;        // destination: write mask, bit 0 = x
  uint32_t swizzle = 0xE4;    // source: 2 bits a component, x first (0xE4 = .xyzw)
  uint32_t modifier = 0;      // source modifier, or destination result modifiers
  int shift = 0;              // destination shift scale of the 1.x models: 1 = _x2, -1 = _d2, ...
  bool relative = false;      // source: c[a0.x + index] or c[aL + index]
  Reg relType = Reg::Addr;    // a0 or aL
  uint32_t relComponent = 0;  // component of a0
};

struct Instruction {
  uint32_t opcode = 0;
  uint32_t control = 0;  // comparison of ifc, breakc, setp; 1 = project, 2 = bias for texld
  bool predicated = false;
  bool coissue = false;
  bool hasDst = false;
  Param dst;
  Param predicate;
  std::vector<Param> src;
  uint32_t usage = 0, usageIndex = 0, textureType = 0;  // dcl
  std::array<uint32_t, 4> literal{};                    // def, defi, defb
  size_t offset = 0;                                    // token index of the instruction token
};

struct ConstantInfo {
  std::string name;
  RegisterSet set = RegisterSet::Float4;
  uint32_t registerIndex = 0, registerCount = 0;
  uint32_t typeClass = 0, type = 0, rows = 0, columns = 0, elements = 0;
};

struct Bytecode {
  bool pixel = false;
  uint32_t major = 0, minor = 0;
  std::vector<Instruction> instructions;
  std::vector<ConstantInfo> constants;  // from the CTAB comment
};

struct ReadResult {
  std::optional<Bytecode> bytecode;
  std::string error;
};

// Limits on what a shader may hold; bigger shaders are refused.
constexpr size_t kMaxTokens = 1 << 18;
constexpr size_t kMaxConstants = 4096;

ReadResult ReadBytecode(std::span<const uint32_t> tokens);

// Reads a CTAB block (the bytes after its 'CTAB' four-character code). Returns false with error set when
// a count, offset or string runs outside the block.
bool ReadConstantTable(std::span<const uint8_t> block, std::vector<ConstantInfo>* out, std::string* error);

// A CTAB comment (comment token included) that names constants by register, for a shader assembled from text:
// insert it right after the version token.
std::vector<uint32_t> ConstantTableComment(const std::vector<ConstantBinding>& constants, bool pixel,
                                           uint32_t major, uint32_t minor);

// The assembly name of an opcode ("mad", "texld", ...), or "opcode <n>".
std::string OpcodeName(uint32_t opcode);

// Number of operands (destination, sources) an opcode takes in a shader model; false for one it lacks.
bool OperandCounts(uint32_t opcode, bool pixel, uint32_t major, uint32_t minor, int* dst, int* src);

}  // namespace gk::gfx::shader
