/*
 * Implements Effect over EffectData, which holds either a compiled effect (data->compiled) or GLSL
 * techniques built by the effect library, and nearly every method checks compiled first and takes
 * one of two paths. Begin marks the effect begun and clears the saved states. BeginPass sets the
 * pass's render states through SetPassState, which records each state's value from before its
 * first change, and registers the pass as the device core's active pass. EndPass clears the active
 * pass, and End writes the saved states back. ApplyEffectPass pushes a pass's current parameter
 * values and textures to GL.
 */
#include "platform/gfx/Effect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/gfx/fx/CompiledEffect.h"
#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/EffectData.h"
#include "platform/gfx/gl/EffectInternal.h"

namespace gk::gfx {

// Frees each pass's GL program and sampler objects with the owning core's context current, passing
// each name to the core's Forget call before GL deletes it. Data with no core returns at once.
// CreateFromCompiled leaves techniques empty, so for a compiled effect this loop frees nothing.
EffectData::~EffectData() {
  if (!core) return;
  ScopedContext scope(core->Context());
  for (auto& technique : techniques) {
    for (auto& pass : technique.passes) {
      core->ForgetProgram(pass.program);
      glDeleteProgram(pass.program);
      for (auto& sampler : pass.samplers) {
        core->ForgetSampler(sampler.samplerObject);
        glDeleteSamplers(1, &sampler.samplerObject);
      }
    }
  }
}

// parameterIndex maps a name to a position in parameters, and an unknown name gives null. The
// returned pointer is only good until parameters grows, because that vector may reallocate.
EffectParameter* EffectData::Find(std::string_view name) {
  auto found = parameterIndex.find(name);
  return found == parameterIndex.end() ? nullptr : &parameters[found->second];
}

// Clears the core's active pass only when this effect is the active one. Destroying an effect
// mid-pass therefore does not leave the core holding this pointer, and another effect's active
// pass is left alone.
Effect::~Effect() {
  if (data && data->core && data->core->ActiveEffect() == this) data->core->SetActivePass(nullptr, nullptr);
}

// Searches the compiled binary's techniques or the built ones by exact name and stores the
// matching index in current. An unknown name returns D3DERR_INVALIDCALL and keeps the technique
// that was current.
HResult Effect::SetTechnique(std::string_view name) {
  if (data->compiled) {
    const auto& techniques = data->compiled->Instance().Binary().techniques;
    for (size_t i = 0; i < techniques.size(); ++i) {
      if (techniques[i].name == name) {
        data->current = i;
        return D3D_OK;
      }
    }
    return D3DERR_INVALIDCALL;
  }
  for (size_t i = 0; i < data->techniques.size(); ++i) {
    if (data->techniques[i].name == name) {
      data->current = i;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

// For a GLSL effect with no techniques this gives an empty view instead of indexing an empty
// vector.
std::string_view Effect::GetTechnique() const {
  if (data->compiled) return data->compiled->Instance().Binary().techniques[data->current].name;
  return data->techniques.empty() ? std::string_view() : data->techniques[data->current].name;
}

HResult Effect::SetFloat(std::string_view name, float value) {
  return SetFloatArray(name, &value, 1);
}

// For compiled effects the instance stores the floats and reports through changed whether any
// value differed; only then is Commit called. For GLSL effects the values replace the parameter's
// vector whole and version is bumped, so ApplyEffectPass resends them. An unknown name, a texture
// parameter, or null values with a nonzero count give D3DERR_INVALIDCALL; null with count 0 stores
// an empty vector.
HResult Effect::SetFloatArray(std::string_view name, const float* values, uint32_t count) {
  if (data->compiled) {
    bool changed = false;
    if ((!values && count) ||
        !data->compiled->Instance().SetFloats(name, std::span<const float>(values, count), &changed))
      return D3DERR_INVALIDCALL;
    // The same values again (a kind sets every value before each draw) leave the pass as worked out.
    if (changed) data->compiled->Commit();
    return D3D_OK;
  }
  EffectParameter* parameter = data->Find(name);
  if (!parameter || parameter->isTexture || (!values && count)) return D3DERR_INVALIDCALL;
  parameter->values.assign(values, values + count);
  ++parameter->version;
  return D3D_OK;
}

// ApplyEffectPass uploads a mat4 with transpose GL_TRUE, so these 16 floats in Matrix::Data order
// are read row by row.
HResult Effect::SetMatrix(std::string_view name, const Matrix& matrix) {
  return SetFloatArray(name, matrix.Data(), 16);
}

// Both paths refuse a texture made by another device core. On the GLSL path the parameter must be
// a texture parameter, and storing the texture bumps version. A null texture is accepted; at draw
// time its unit gets the core's white texture.
HResult Effect::SetTexture(std::string_view name, const TexturePtr& texture) {
  if (data->compiled) {
    if (texture && texture->core != data->core) return D3DERR_INVALIDCALL;
    return data->compiled->SetTexture(name, texture) ? D3D_OK : D3DERR_INVALIDCALL;
  }
  EffectParameter* parameter = data->Find(name);
  if (!parameter || !parameter->isTexture) return D3DERR_INVALIDCALL;
  if (texture && texture->core != data->core) return D3DERR_INVALIDCALL;
  parameter->texture = texture;
  ++parameter->version;
  return D3D_OK;
}

// A second Begin before End is refused. saved is cleared so that End restores only the states
// changed during this run. The flags argument is ignored. *passes, when given, receives the pass
// count of the current technique.
HResult Effect::Begin(uint32_t* passes, uint32_t) {
  if (data->compiled) {
    if (data->begun) return D3DERR_INVALIDCALL;
    data->begun = true;
    data->saved.clear();
    if (passes)
      *passes = uint32_t(data->compiled->Instance().Binary().techniques[data->current].passes.size());
    return D3D_OK;
  }
  if (data->begun || data->techniques.empty()) return D3DERR_INVALIDCALL;
  data->begun = true;
  data->saved.clear();
  if (passes) *passes = uint32_t(data->techniques[data->current].passes.size());
  return D3D_OK;
}

void Effect::SetPassStates(const std::vector<std::pair<RenderStateType, uint32_t>>& states) {
  for (const auto& [state, value] : states) SetPassState(state, value);
}

// Only the first change of a state after Begin records its prior value, so End restores the value
// from before Begin even when several passes set the same state. Example: ALPHABLENDENABLE was 0,
// pass 0 sets it to 1 and pass 1 sets it again, and saved still holds 0. A state the device cannot
// report is not saved, but the set is still tried and its result is ignored.
void Effect::SetPassState(RenderStateType state, uint32_t value) {
  DeviceCore& core = *data->core;
  const bool known = std::any_of(data->saved.begin(), data->saved.end(),
                                 [state](const auto& entry) { return entry.first == state; });
  uint32_t previous = 0;
  if (!known && Succeeded(core.State().GetRenderState(state, &previous)))
    data->saved.emplace_back(state, previous);
  core.State().SetRenderState(state, value);
}

// Sets the render states of the compiled effect's current pass setup, when it has one, through
// SetPassState so that End can put them back.
void SetCompiledPassStates(Effect& effect, fx::CompiledEffect& compiled) {
  if (const fx::PassSetup* setup = compiled.Setup())
    for (const auto& [state, value] : setup->renderStates) effect.SetPassState(RenderStateType(state), value);
}

// Both paths refuse a pass outside Begin, a pass nested in another, or an index past the
// technique's pass count. For a compiled effect, a pass that cannot be prepared gives E_FAIL. A
// fixed-function pass configures the device emulation and registers no program, while a shader
// pass registers the compiled marker. On the GLSL path the pass's states are set and its
// EffectPassProgram becomes the active pass.
HResult Effect::BeginPass(uint32_t pass) {
  if (data->compiled) {
    const auto& technique = data->compiled->Instance().Binary().techniques[data->current];
    if (!data->begun || data->inPass || pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
    if (!data->compiled->BeginPass(uint32_t(data->current), pass)) return E_FAIL;
    SetCompiledPassStates(*this, *data->compiled);
    data->inPass = true;
    // A pass without shaders draws through the device's own fixed-function emulation.
    const bool fixed = data->compiled->FixedFunctionPass();
    if (fixed) data->compiled->ApplyFixed(*data->core);
    data->core->SetActivePass(this, fixed ? nullptr : &data->compiled->marker);
    return D3D_OK;
  }
  const auto& technique = data->techniques[data->current];
  if (!data->begun || data->inPass || pass >= technique.passes.size()) return D3DERR_INVALIDCALL;
  const EffectPassProgram& program = technique.passes[pass];
  DeviceCore& core = *data->core;
  SetPassStates(program.renderStates);
  data->inPass = true;
  core.SetActivePass(this, &program);
  return D3D_OK;
}

// Only valid inside a pass. Compiled effects apply the pass's render states again, and for a
// fixed-function pass the emulation, so values set since BeginPass reach them. GLSL effects need
// nothing here because ApplyEffectPass resends any parameter whose version changed.
HResult Effect::CommitChanges() {
  if (!data->inPass) return D3DERR_INVALIDCALL;
  if (data->compiled) {
    // Values that changed have marked the pass to be worked out again; unchanged ones cost nothing here.
    SetCompiledPassStates(*this, *data->compiled);
    if (data->compiled->FixedFunctionPass()) data->compiled->ApplyFixed(*data->core);
  }
  return D3D_OK;
}

// Clears the core's active pass; the pass's render states stay set until End.
HResult Effect::EndPass() {
  if (!data->inPass) return D3DERR_INVALIDCALL;
  data->inPass = false;
  data->core->SetActivePass(nullptr, nullptr);
  return D3D_OK;
}

// Closes an open pass first and undoes the compiled effect's fixed-function setup. It then writes
// back each saved state in the order the states were first changed, and forgets them.
HResult Effect::End() {
  if (!data->begun) return D3DERR_INVALIDCALL;
  if (data->inPass) EndPass();
  if (data->compiled) data->compiled->RestoreFixed(*data->core);
  for (const auto& [state, value] : data->saved) data->core->State().SetRenderState(state, value);
  data->saved.clear();
  data->begun = false;
  return D3D_OK;
}

// Compiled effects drop their own default-pool textures. Bumping version records the change, and
// until the owner sets the texture again its sampler unit binds the core's white texture.
HResult Effect::OnLostDevice() {
  if (data->compiled) data->compiled->DropDefaultPoolTextures();
  // Default-pool textures held as parameters would keep the device from being reset; they are made anew
  // after the reset anyway, and the owner sets them again.
  for (auto& parameter : data->parameters) {
    if (parameter.texture && parameter.texture->GetPool() == D3DPOOL_DEFAULT) {
      parameter.texture.reset();
      ++parameter.version;
    }
  }
  return D3D_OK;
}

HResult Effect::OnResetDevice() {
  return D3D_OK;
}

// Both lookups only report whether the name exists; unlike SetTechnique, neither changes current.
bool Effect::HasTechnique(std::string_view name) const {
  if (data->compiled) return data->compiled->Instance().Binary().FindTechnique(name) != nullptr;
  return std::any_of(data->techniques.begin(), data->techniques.end(),
                     [name](const EffectTechnique& t) { return t.name == name; });
}

bool Effect::HasParameter(std::string_view name) const {
  if (data->compiled) return data->compiled->Instance().Parameter(name) != nullptr;
  return data->parameterIndex.count(name) != 0;
}

bool Effect::IsCompiled() const {
  return data->compiled != nullptr;
}

// For compiled effects, Apply returns the texture bindings. Every pending upload is finished
// before any unit is bound, because an upload binds to unit 0 and would otherwise replace a
// binding already made.
void ApplyEffectPass(DeviceCore& core, Effect& effect, const EffectPassProgram& pass) {
  EffectData& data = *effect.data;
  if (data.compiled) {
    const auto& bindings = data.compiled->Apply(core);
    for (const auto& b : bindings)
      if (b.texture) b.texture->FinishPending(true);
    for (const auto& b : bindings) {
      core.BindTexture(b.unit, b.texture ? b.texture->glName : core.WhiteTexture());
      core.BindSampler(b.unit, b.sampler);
    }
    return;
  }
  core.UseProgram(pass.program);
  // A uniform whose sentVersion matches its parameter's version is skipped, so unchanged values
  // are not sent again.
  for (auto& uniform : pass.uniforms) {
    EffectParameter& parameter = data.parameters[uniform.parameter];
    if (uniform.sentVersion == parameter.version) continue;
    uniform.sentVersion = parameter.version;
    const std::vector<float>& v = parameter.values;
    // With fewer than 16 stored floats the matrix is not sent.
    if (uniform.type == GL_FLOAT_MAT4) {
      if (v.size() >= 16) glUniformMatrix4fv(uniform.location, 1, GL_TRUE, v.data());
      continue;
    }
    // Example: a vec3 uniform of array size 2 takes 6 floats; with 4 values set, padded is {v0,
    // v1, v2, v3, 0, 0}, and any values beyond 6 are dropped.
    const GLint components = uniform.type == GL_FLOAT_VEC4   ? 4
                             : uniform.type == GL_FLOAT_VEC3 ? 3
                             : uniform.type == GL_FLOAT_VEC2 ? 2
                                                             : 1;
    // Fewer values than the uniform holds: the rest are 0.
    std::vector<float> padded(size_t(components) * uniform.size, 0.0f);
    std::copy_n(v.begin(), std::min(v.size(), padded.size()), padded.begin());
    switch (components) {
      case 4:
        glUniform4fv(uniform.location, uniform.size, padded.data());
        break;
      case 3:
        glUniform3fv(uniform.location, uniform.size, padded.data());
        break;
      case 2:
        glUniform2fv(uniform.location, uniform.size, padded.data());
        break;
      default:
        glUniform1fv(uniform.location, uniform.size, padded.data());
        break;
    }
  }
  // Pixels still pending are uploaded first (an upload binds its texture to unit 0).
  for (const auto& sampler : pass.samplers)
    if (const TexturePtr& texture = data.parameters[sampler.parameter].texture) texture->FinishPending(true);
  // Every sampler unit is bound again each time, with the core's white texture for a null
  // parameter, together with the sampler object made in BuildPass.
  for (const auto& sampler : pass.samplers) {
    const TexturePtr& texture = data.parameters[sampler.parameter].texture;
    core.BindTexture(sampler.unit, texture ? texture->glName : core.WhiteTexture());
    core.BindSampler(sampler.unit, sampler.samplerObject);
  }
}

}  // namespace gk::gfx
