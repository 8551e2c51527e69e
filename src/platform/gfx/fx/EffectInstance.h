#pragma once
// An effect's current parameter values and what a pass asks of the device once its states and expressions
// have run: render, stage and sampler states as 32-bit values, the vertex and pixel shader it selects with
// the constant registers each gets (from parameters through the shader's constant table, its preshader and
// the pass's shader-constant states), and which texture each sampler reads. Independent of any device:
// the gfx effect applies a setup to ours, and the effect tool prints one.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/Preshader.h"

namespace gk::gfx::fx {

struct ShaderSetup {
  uint32_t object = 0;                  // the object holding the bytecode
  std::span<const uint32_t> tokens;     // the bytecode (kept by the effect instance)
  std::span<const Constant> constants;  // its constant table (likewise)
  Registers registers;                  // the values of its constant registers
};

// The sampler number of a vertex shader's first texture sampler (Sampler[257] in an effect file).
constexpr uint32_t kVertexSamplerBase = 257;

struct SamplerSetup {
  uint32_t unit = 0;    // 0-15 a pixel shader's samplers, kVertexSamplerBase + 0-3 a vertex shader's
  std::string sampler;  // the sampler parameter, when one is bound
  std::string texture;  // the texture parameter it reads; empty: none
  std::vector<std::pair<uint32_t, uint32_t>> states;  // sampler state type, value
  bool operator==(const SamplerSetup&) const = default;
};

struct PassSetup {
  std::vector<std::pair<uint32_t, uint32_t>> renderStates;  // render state, value
  std::vector<std::array<uint32_t, 3>> stageStates;         // stage, type, value
  std::optional<ShaderSetup> vertexShader, pixelShader;     // none: fixed function
  bool setsVertexShader = false, setsPixelShader = false;   // a state sets it (perhaps to none)
  std::vector<SamplerSetup> samplers;
  // Transforms for a pass drawn without shaders: the transform state (2 view, 3 projection, 16 + n
  // texture n, 256 + n world n) and its matrix row by row.
  std::vector<std::pair<uint32_t, std::array<float, 16>>> transforms;
  std::vector<std::string> ignored;  // states we do not apply, by name
};

class EffectInstance {
 public:
  // Fails (with a reason) when an expression or a shader's preshader cannot be read.
  static std::optional<EffectInstance> Make(EffectBinary binary, std::string* error);

  const EffectBinary& Binary() const { return binary_; }
  const Value* Parameter(std::string_view name) const;
  // Values as floats; a matrix's are given row by row, whatever order it keeps them in. Fewer values than
  // the parameter holds leave the rest as they are. False when the parameter is absent or not numeric.
  // *changed (when given) tells whether any stored value differs from before.
  bool SetFloats(std::string_view name, std::span<const float> values, bool* changed = nullptr);
  // The current values of a numeric parameter as floats, row by row for a matrix.
  std::vector<float> Floats(std::string_view name) const;

  // The setup of pass `pass` of the technique; nullopt with a reason when the pass cannot run (a shader
  // index out of range, say).
  std::optional<PassSetup> Evaluate(const Technique& technique, uint32_t pass, std::string* error) const;
  // The same into setup, reusing its storage (what is drawn works a pass out again whenever values change).
  bool Evaluate(const Technique& technique, uint32_t pass, PassSetup& setup, std::string* error) const;

  // The 32-bit value of a state (render, stage or sampler) after its expression, if any, has run.
  uint32_t StateWord(const State& state) const;

 private:
  EffectInstance() = default;

 public:
  EffectInstance(EffectInstance&&) = default;
  EffectInstance& operator=(EffectInstance&&) = default;
  EffectInstance(const EffectInstance&) = delete;

 private:
  void StateFloats(const State& state, std::vector<float>& out) const;
  const Preshader* PreshaderOf(const State& state) const;
  bool ApplyShader(const State& state, bool pixel, PassSetup& setup, std::string* error) const;

  Value* Find(std::string_view name);

  EffectBinary binary_;
  std::vector<Value> values_;                           // current values, parallel to the binary's parameters
  std::map<std::string, size_t, std::less<>> index_;    // values_ by name (the first of a name)
  std::vector<std::vector<uint32_t>> shaderTokens_;     // by object: the bytecode of vs/ps shaders
  std::vector<std::vector<Constant>> shaderConstants_;  // by object: their constant tables
  // Preshaders of expression states (by the state's address in binary_) and of shader objects.
  std::vector<std::pair<const State*, Preshader>> expressions_;
  std::vector<std::optional<Preshader>> shaderPreshaders_;  // by object
};

}  // namespace gk::gfx::fx
