/*
 * Keeps a process-wide registry of GLSL effect descriptions keyed by lower-cased name and stamp,
 * and builds Effects either from a document's compiled effect bytes or from those descriptions.
 * Create tries the bytes' own effect first, then falls back to the registered description. The
 * fallback is logged once for each distinct key and set of bytes. CreateFromDescription wraps each
 * pass's source in fixed prologues and an epilogue, links it, and reads the program's active
 * uniforms to map samplers and float uniforms onto effect parameters shared by name.
 */
#include "platform/gfx/EffectLibrary.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "platform/gfx/Device.h"
#include "platform/gfx/fx/CompiledEffect.h"
#include "platform/gfx/gl/DeviceCore.h"
#include "platform/gfx/gl/EffectData.h"
#include "platform/gfx/gl/FixedFunction.h"

namespace gk::gfx {
namespace {

using Registry = std::map<std::pair<std::string, int64_t>, EffectDescription>;

// A function-local static, so registrars in other translation units can register during static
// initialisation without depending on the order in which those units are initialised.
Registry& Effects() {
  static Registry registry;
  return registry;
}

// Lower-cases the name byte by byte, so "Common_Res.dll" and "common_res.dll" with the same stamp
// are one key; the stamp is kept unchanged.
std::pair<std::string, int64_t> Normalized(const EffectKey& key) {
  std::string name = key.name;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return {name, key.stamp};
}

// The effect writes gl_Position in Direct3D clip space; ours turns y (row 0 of a target is its top) and maps
// z from [0, w] to [-w, w].
const char* kVertexPrologue =
    "#version 330 core\n#define GK_VERTEX_SHADER\n#define main gk_EffectMain\n#line 1\n";
// The prologue's #define renames the effect's main to gk_EffectMain; the epilogue undefines it and
// wraps it in a real main. Example with w = 1: Direct3D z = 0 becomes -1 and z = 1 stays 1.
const char* kVertexEpilogue =
    "\n#undef main\nvoid main() {\n  gk_EffectMain();\n"
    "  gl_Position = vec4(gl_Position.x, -gl_Position.y, 2.0 * gl_Position.z - gl_Position.w, "
    "gl_Position.w);\n}\n";
// The fragment stage compiles the same source without renaming main.
const char* kFragmentPrologue = "#version 330 core\n#define GK_FRAGMENT_SHADER\n#line 1\n";

// Returns the index of the parameter with this name and creates it on first sight. A name seen
// again in another pass or technique reuses the first entry and keeps the isTexture it was created
// with.
size_t ParameterFor(EffectData& data, const std::string& name, bool isTexture) {
  auto found = data.parameterIndex.find(name);
  if (found != data.parameterIndex.end()) return found->second;
  EffectParameter parameter;
  parameter.name = name;
  parameter.isTexture = isTexture;
  data.parameters.push_back(std::move(parameter));
  data.parameterIndex.emplace(name, data.parameters.size() - 1);
  return data.parameters.size() - 1;
}

// Both stages compile from one source, told apart by the GK_ defines. The program is made current
// before the uniform loop so that glUniform1i can assign sampler units, and the core is told which
// program is now in use.
bool BuildPass(EffectData& data, const EffectPassDescription& description, EffectPassProgram* pass,
               std::string* error) {
  const std::string vertex = kVertexPrologue + description.source + kVertexEpilogue;
  const std::string fragment = kFragmentPrologue + description.source;
  pass->program = LinkProgram(vertex, fragment, error);
  if (!pass->program) return false;
  pass->renderStates = description.renderStates;
  glUseProgram(pass->program);
  data.core->NoteProgramInUse(pass->program);

  GLint count = 0;
  glGetProgramiv(pass->program, GL_ACTIVE_UNIFORMS, &count);
  GLint unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char nameBuffer[256] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(pass->program, GLuint(i), sizeof nameBuffer, nullptr, &size, &type, nameBuffer);
    std::string name = nameBuffer;
    // GL reports an array uniform as "name[0]", so the suffix is cut to match the parameter name;
    // for example "Weights[0]" becomes "Weights". The location is still looked up with the full
    // reported name.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
    const GLint location = glGetUniformLocation(pass->program, nameBuffer);
    if (location < 0) continue;
    // Samplers take units 0, 1 and so on in the order GL reports them, and those past kMaxTexUnits
    // are skipped and never bound. Uniform types other than sampler2D and the float kinds below
    // are ignored.
    if (type == GL_SAMPLER_2D) {
      if (unit >= GLint(kMaxTexUnits)) continue;
      EffectPassProgram::Sampler sampler;
      sampler.unit = unit++;
      sampler.parameter = ParameterFor(data, name, true);
      glUniform1i(location, sampler.unit);
      TextureAddress address = D3DTADDRESS_WRAP;
      TextureFilter filter = D3DTEXF_LINEAR;
      // The last matching description entry wins. The point filter maps to GL_NEAREST and every
      // other filter to GL_LINEAR, for both min and mag, so no mipmap filtering is set.
      for (const auto& s : description.samplers) {
        if (s.name == name) {
          address = s.address;
          filter = s.filter;
        }
      }
      glGenSamplers(1, &sampler.samplerObject);
      const GLint glFilter = filter == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
      glSamplerParameteri(sampler.samplerObject, GL_TEXTURE_MIN_FILTER, glFilter);
      glSamplerParameteri(sampler.samplerObject, GL_TEXTURE_MAG_FILTER, glFilter);
      glSamplerParameteri(sampler.samplerObject, GL_TEXTURE_WRAP_S, GlTextureAddress(address));
      glSamplerParameteri(sampler.samplerObject, GL_TEXTURE_WRAP_T, GlTextureAddress(address));
      pass->samplers.push_back(sampler);
    } else if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4 ||
               type == GL_FLOAT_MAT4) {
      EffectPassProgram::Uniform uniform;
      uniform.location = location;
      uniform.type = type;
      uniform.size = size;
      uniform.parameter = ParameterFor(data, name, false);
      pass->uniforms.push_back(uniform);
    }
  }
  return true;
}

}  // namespace

// Overwrites any description already stored under the same normalized key.
void EffectLibrary::Register(const EffectKey& key, EffectDescription description) {
  Effects()[Normalized(key)] = std::move(description);
}

// The pointer stays valid while the key stays in the map, but a later Register for that key
// overwrites what it points to.
const EffectDescription* EffectLibrary::Find(const EffectKey& key) {
  auto found = Effects().find(Normalized(key));
  return found == Effects().end() ? nullptr : &found->second;
}

namespace {

// Reads the first four bytes little-endian and compares them with kCompiledEffectMagic; fewer than
// four bytes never count as a compiled effect.
bool IsCompiledEffect(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const uint32_t magic =
      uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return magic == kCompiledEffectMagic;
}

// Our own shows carry a stand-in for an effect: the magic and the effect's name, no effect at all. It picks
// our GLSL for its key without a word.
bool IsStandIn(std::span<const uint8_t> bytes) {
  // Only called after IsCompiledEffect, so there are at least four bytes. Bytes of at most 68 in
  // all, whose part after the magic is printable ASCII, newline or zero, count as a name rather
  // than an effect. The magic alone also qualifies.
  if (bytes.size() > 4 + 64) return false;
  return std::all_of(bytes.begin() + 4, bytes.end(),
                     [](uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\n' || b == 0; });
}

// One line per effect (key and bytes) that falls back, however often it is made.
void TellFallback(const EffectKey& key, std::span<const uint8_t> bytes, const std::string& why,
                  bool haveOurs) {
  // The record is keyed by lower-cased name, stamp, size and a hash of the bytes, so the same key
  // with different bytes is reported separately. The set lasts for the whole process.
  static std::set<std::tuple<std::string, int64_t, size_t, uint64_t>> told;
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  if (!told.insert({Normalized(key).first, key.stamp, bytes.size(), h}).second) return;
  std::fprintf(
      stderr, "glimmerkit: effect %s #%lld: the show's compiled effect is not used (%s); %s\n",
      key.name.c_str(), static_cast<long long>(key.stamp), why.c_str(),
      haveOurs ? "drawing with our own effect instead" : "we have no effect of our own for it either");
}

}  // namespace

// On failure the reason from CompiledEffect::Make goes to *error when given. On success techniques
// stays empty, and every Effect method takes its compiled path.
EffectPtr EffectLibrary::CreateFromCompiled(Device& device, std::span<const uint8_t> bytes,
                                            std::string* error) {
  std::string why;
  auto compiled = fx::CompiledEffect::Make(device.core, bytes, &why);
  if (!compiled) {
    if (error) *error = why;
    return nullptr;
  }
  auto data = std::make_unique<EffectData>();
  data->core = device.core;
  data->compiled = std::move(compiled);
  EffectPtr effect(new Effect());
  effect->data = std::move(data);
  return effect;
}

// Bytes with the magic go through Create, fallback included; anything else, empty bytes too, uses
// the registered description or gives null.
EffectPtr EffectLibrary::CreateForKey(Device& device, const EffectKey& key, std::span<const uint8_t> bytes) {
  if (IsCompiledEffect(bytes)) return Create(device, key, bytes);
  const EffectDescription* description = Find(key);
  return description ? CreateFromDescription(device, *description) : nullptr;
}

// Real compiled bytes are tried first. When they fail, or when they carry only a name, the
// registered description is used. Only failed real bytes are reported through TellFallback, and a
// failure to build our own description is logged to SDL with the compiler's message.
EffectPtr EffectLibrary::Create(Device& device, const EffectKey& key, std::span<const uint8_t> bytes) {
  if (!IsCompiledEffect(bytes)) return nullptr;
  std::string why;
  const bool standIn = IsStandIn(bytes);
  if (!standIn)
    if (EffectPtr own = CreateFromCompiled(device, bytes, &why)) return own;
  const EffectDescription* description = Find(key);
  if (!standIn) TellFallback(key, bytes, why, description != nullptr);
  if (!description) return nullptr;
  std::string error;
  EffectPtr effect = CreateFromDescription(device, *description, &error);
  if (!effect) {
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "effect %s/%lld: %s", key.name.c_str(),
                 static_cast<long long>(key.stamp), error.c_str());
  }
  return effect;
}

// Builds every pass of every technique in order with the core's context current. When a pass
// fails, data goes out of scope on return, and its destructor frees whatever was built.
EffectPtr EffectLibrary::CreateFromDescription(Device& device, const EffectDescription& description,
                                               std::string* error) {
  if (description.techniques.empty()) {
    if (error) *error = "the effect has no technique";
    return nullptr;
  }
  auto data = std::make_unique<EffectData>();
  data->core = device.core;
  ScopedContext scope(data->core->Context());
  for (const auto& techniqueDescription : description.techniques) {
    EffectTechnique technique;
    technique.name = techniqueDescription.name;
    for (const auto& passDescription : techniqueDescription.passes) {
      EffectPassProgram pass;
      if (!BuildPass(*data, passDescription, &pass, error)) {
        if (error) *error = "technique " + technique.name + ": " + *error;
        data->techniques.push_back(std::move(technique));  // so that the built passes are freed
        return nullptr;
      }
      technique.passes.push_back(std::move(pass));
    }
    data->techniques.push_back(std::move(technique));
  }
  EffectPtr effect(new Effect());
  effect->data = std::move(data);
  return effect;
}

}  // namespace gk::gfx
