#pragma once
// Effects by resource key. A show's own compiled effect (an fx_2_0 binary: the magic 0xFEFF0901, bytes
// 01 09 FF FE) runs as itself when it loads and every pass's shaders translate to GLSL; otherwise the
// effect we supply for the key in our own GLSL stands in (registered here by key), and one line on
// standard error tells which effect fell back and why. A key without bytes of its own (the show does not
// carry the effect) gets ours without a word, as does a stand-in (the magic and a name, as our own shows
// file them); a key with neither gives no effect.
//
// Adding an effect: one folder per effect under src/effects/shaders/<name>/ with
// - one GLSL file per pass, holding both stages (see "Shader sources" below), written inside a raw string
//   literal R"glsl( ... )glsl" so that a .cpp can include it as a string, and
// - a .cpp that describes techniques and passes and registers them at start-up:
//
//     static const gk::gfx::EffectRegistrar registrar({"common_res.dll", 77}, [] {
//       gk::gfx::EffectDescription d;
//       d.techniques.push_back({"Main", {{
//     #include "effects/shaders/waves/main.glsl"
//         , {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1}}, {{"Background", gk::gfx::D3DTADDRESS_CLAMP}}}}});
//       return d;
//     });
//
// Shader sources: "#version 330 core" and then "#define GK_VERTEX_SHADER" or "#define GK_FRAGMENT_SHADER"
// are put in front of the source for its two stages. The vertex stage reads the current vertex format from
// inPosition (vec4: x, y, z, 1), inNormal (vec3), inColor (vec4 rgba from the A8R8G8B8 diffuse colour; opaque
// white when the format has none) and inTexCoord0..3 (vec2), and writes gl_Position in Direct3D clip space
// (z from 0 to w); the library converts it. Parameters are uniforms named as the parameters: float, vec2 to
// vec4, float arrays, mat4 and sampler2D. Matrices come row-vector as the scene builds them: write
// `position * WorldViewProj`, as mul(position, WorldViewProj). Texture coordinate (0, 0) is the top-left
// texel, render targets included.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Effect.h"
#include "platform/gfx/Types.h"

namespace gk::gfx {

class Device;

constexpr uint32_t kCompiledEffectMagic = 0xFEFF0901;

struct EffectKey {
  std::string name;   // module name ("common_res.dll") or file path; module names compare without case
  int64_t stamp = 0;  // resource id or file time
};

struct EffectSamplerDescription {
  std::string name;  // the sampler2D parameter
  TextureAddress address = D3DTADDRESS_WRAP;
  TextureFilter filter = D3DTEXF_LINEAR;
};

struct EffectPassDescription {
  std::string source;
  std::vector<std::pair<RenderStateType, uint32_t>> renderStates;
  std::vector<EffectSamplerDescription> samplers;  // samplers not listed: wrap, linear
};

struct EffectTechniqueDescription {
  std::string name;
  std::vector<EffectPassDescription> passes;
};

struct EffectDescription {
  std::vector<EffectTechniqueDescription> techniques;  // the first is current after creation
};

class EffectLibrary {
 public:
  // A later registration of the same key replaces the earlier one.
  static void Register(const EffectKey& key, EffectDescription description);
  static const EffectDescription* Find(const EffectKey& key);

  // The effect for a document's compiled effect bytes: the bytes' own effect, else ours for the key (with
  // the reason on stderr); null when the bytes are not a compiled effect, or neither can be made.
  [[nodiscard]] static EffectPtr Create(Device& device, const EffectKey& key, std::span<const uint8_t> bytes);
  // As Create, but bytes that are empty or no compiled effect give ours for the key.
  [[nodiscard]] static EffectPtr CreateForKey(Device& device, const EffectKey& key,
                                              std::span<const uint8_t> bytes);
  // Only the bytes' own effect: null with the reason in *error when they do not load or translate.
  [[nodiscard]] static EffectPtr CreateFromCompiled(Device& device, std::span<const uint8_t> bytes,
                                                    std::string* error = nullptr);
  // An effect straight from a description; null, with the compiler's message in *error, when a pass does
  // not compile or link.
  [[nodiscard]] static EffectPtr CreateFromDescription(Device& device, const EffectDescription& description,
                                                       std::string* error = nullptr);
};

// Registers an effect when the program starts (a static object in the effect's .cpp).
struct EffectRegistrar {
  EffectRegistrar(const EffectKey& key, const std::function<EffectDescription()>& describe) {
    EffectLibrary::Register(key, describe());
  }
};

}  // namespace gk::gfx
