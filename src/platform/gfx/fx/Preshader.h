#pragma once
// Preshaders: the small programs an effect runs on the CPU, to compute a state from parameters (an
// expression such as AlphaBlendEnable = (Fade < 1)) or the constants a shader gets from parameters ahead
// of drawing. A preshader is a token stream with a constant table (which parameters it reads, into which
// registers), literals and a straight list of instructions; it has no jumps, so a run is bounded by its
// length. Registers outside what the preshader declares read as 0 and are never written.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/fx/EffectBinary.h"

namespace gk::gfx::fx {

enum class RegisterSet : uint16_t { Bool = 0, Int4 = 1, Float4 = 2, Sampler = 3 };

// One entry of a constant table (the CTAB comment of a shader or preshader).
struct Constant {
  std::string name;
  RegisterSet set = RegisterSet::Float4;
  uint32_t index = 0, count = 0;
  ParameterClass cls = ParameterClass::Scalar;
  uint32_t rows = 1, columns = 1, elements = 1;
};

// The constant table of a token stream (version token first, then comments): empty when there is none or
// it is malformed.
std::vector<Constant> ReadConstantTable(std::span<const uint32_t> tokens);
// The payload of the first comment with the four-character code (after the version token); empty if none.
std::span<const uint32_t> FindComment(std::span<const uint32_t> tokens, uint32_t fourcc);

// Register files: float and int registers hold 4 components each, bool registers 1.
struct Registers {
  std::vector<float> floats;
  std::vector<int32_t> ints;
  std::vector<uint8_t> bools;
  void Reserve(RegisterSet set, uint32_t registers);
};

// Puts a parameter's value into the registers a constant names, as a shader reads it (a matrix one row or
// one column per register, as the constant's class says; each array element from a register of its own).
void PlaceConstant(const Value& parameter, const Constant& constant, Registers& registers);

using ParameterLookup = std::function<const Value*(std::string_view name)>;

class Preshader {
 public:
  // A standalone expression (a state's value or an array selector's index).
  static std::optional<Preshader> FromExpression(std::span<const uint32_t> tokens, std::string* error);
  // The preshader inside a shader's bytecode; nullopt with an empty error when the shader has none.
  static std::optional<Preshader> FromShader(std::span<const uint32_t> shaderTokens, std::string* error);

  // Runs with the parameters' current values; writes its results into out (float results into floats
  // by component, int and bool results likewise).
  void Run(const ParameterLookup& parameters, Registers& out) const;
  // The first count float results of a run, for an expression.
  std::vector<float> Evaluate(const ParameterLookup& parameters, uint32_t count) const;
  // The same into results (as many as it holds), without allocating once the thread has run one.
  void Evaluate(const ParameterLookup& parameters, std::span<float> results) const;

  const std::vector<Constant>& Inputs() const { return inputs_; }
  // One line per instruction, e.g. "mul oc0.x, c0.x, (2)".
  std::string Disassemble() const;

 private:
  struct Operand {
    uint32_t table = 0, offset = 0;
    uint32_t indexTable = 0, indexOffset = 0;  // indexTable 0: no relative addressing
  };
  struct Instruction {
    uint32_t opcode = 0, components = 1;
    bool scalar = false;
    std::vector<Operand> inputs;
    Operand output;
  };
  static std::optional<Preshader> Parse(std::span<const uint32_t> tokens, std::string* error);
  double Read(const std::vector<double>& temps, const std::vector<float>& consts, const Registers& out,
              const Operand& o, uint32_t component) const;

  std::vector<double> literals_;
  std::vector<Constant> inputs_;
  std::vector<Instruction> code_;
  uint32_t constComponents_ = 0, tempComponents_ = 0;
};

}  // namespace gk::gfx::fx
