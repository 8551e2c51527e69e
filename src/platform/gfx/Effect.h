#pragma once
// A compiled effect: techniques of passes, parameters addressed by name. The effect library (EffectLibrary.h)
// makes it from a document's compiled effect bytes (their shaders translated to GLSL), or from our own GLSL
// registered for the effect's resource key. A technique or parameter name the effect lacks is ignored (the
// call returns D3DERR_INVALIDCALL and nothing changes), so callers can set every parameter they know.
//
// Between BeginPass and EndPass the device draws with the pass's program and the effect's current parameter
// values (values set inside a pass apply to the next draw). The render states a pass sets stay set on the
// device until End, which puts back the values they had at Begin.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"
#include "platform/math/Matrix.h"

namespace gk::gfx {

class Device;
struct EffectDescription;
struct EffectData;
class DeviceCore;
struct EffectPassProgram;
namespace fx {
class CompiledEffect;
}

class Effect {
 public:
  ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  HResult SetTechnique(std::string_view name);
  std::string_view GetTechnique() const;
  HResult SetFloat(std::string_view name, float value);
  // float, vec2, vec3, vec4 or float[] parameters: count floats.
  HResult SetFloatArray(std::string_view name, const float* values, uint32_t count);
  HResult SetMatrix(std::string_view name, const Matrix& matrix);
  HResult SetTexture(std::string_view name, const TexturePtr& texture);  // null unbinds

  // Starts the current technique; *passes receives its pass count.
  [[nodiscard]] HResult Begin(uint32_t* passes, uint32_t flags);
  [[nodiscard]] HResult BeginPass(uint32_t pass);
  // Values set inside a pass reach its states (expressions) and shaders: the draws that follow use them.
  HResult CommitChanges();
  HResult EndPass();
  HResult End();
  HResult OnLostDevice();
  HResult OnResetDevice();

  bool HasTechnique(std::string_view name) const;
  bool HasParameter(std::string_view name) const;
  // True when the effect runs a document's own compiled effect rather than our GLSL.
  bool IsCompiled() const;

 private:
  friend class EffectLibrary;
  friend void ApplyEffectPass(DeviceCore& core, Effect& effect, const EffectPassProgram& pass);
  Effect() = default;
  void SetPassStates(const std::vector<std::pair<RenderStateType, uint32_t>>& states);
  // Sets a render state for the pass, keeping the value it had at Begin to put back at End.
  void SetPassState(RenderStateType state, uint32_t value);
  friend void SetCompiledPassStates(Effect& effect, fx::CompiledEffect& compiled);
  std::unique_ptr<EffectData> data;
};

using EffectPtr = std::shared_ptr<Effect>;

}  // namespace gk::gfx
