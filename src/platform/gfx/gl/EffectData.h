#pragma once
// The inside of an effect: compiled passes and parameter values. Internal to the gfx layer.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Resources.h"
#include "platform/gfx/Types.h"

namespace gk::gfx {

class DeviceCore;
namespace fx {
class CompiledEffect;
}

struct EffectParameter {
  std::string name;
  bool isTexture = false;
  std::vector<float> values;
  TexturePtr texture;
  uint64_t version = 1;  // raised by every set; passes send a value when their copy is older
};

struct EffectPassProgram {
  GLuint program = 0;
  std::vector<std::pair<RenderStateType, uint32_t>> renderStates;
  struct Uniform {
    GLint location = -1;
    GLenum type = GL_FLOAT;
    GLint size = 1;
    size_t parameter = 0;
    uint64_t sentVersion = 0;
  };
  mutable std::vector<Uniform> uniforms;
  struct Sampler {
    GLint unit = 0;
    size_t parameter = 0;
    GLuint samplerObject = 0;
  };
  std::vector<Sampler> samplers;
};

struct EffectTechnique {
  std::string name;
  std::vector<EffectPassProgram> passes;
};

struct EffectData {
  ~EffectData();
  EffectParameter* Find(std::string_view name);

  std::shared_ptr<DeviceCore> core;
  std::vector<EffectTechnique> techniques;
  size_t current = 0;
  std::map<std::string, size_t, std::less<>> parameterIndex;
  std::vector<EffectParameter> parameters;
  bool begun = false, inPass = false;
  std::vector<std::pair<RenderStateType, uint32_t>> saved;
  // Set when the effect runs a document's compiled effect (techniques and parameters are then its own).
  std::unique_ptr<fx::CompiledEffect> compiled;
};

}  // namespace gk::gfx
