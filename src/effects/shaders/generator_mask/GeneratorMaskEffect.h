#pragma once
// The effect of painted and ray generators: their particles are drawn into an offscreen mask and the
// mask is laid over the scene by one of four blends.
// - "BlendMask", "JoinMask": particles ("Texture1" × vertex colour) into the mask, premultiplied;
// - "CommonTex": the mask ("Texture1") painted over the scene;
// - "Blend_ScreenTex", "Blend_ColorDodgeTex": the scene ("Texture1") brightened by the mask
//   ("Texture2"), screen or colour dodge; they read the scene and draw opaque;
// - "Blend_SumTex": the mask's light ("Texture1") added to the scene.
#include <string>

#include "platform/gfx/EffectLibrary.h"

namespace gk::effects::generators {

inline const std::vector<gfx::EffectSamplerDescription>& ClampedSamplers() {
  static const std::vector<gfx::EffectSamplerDescription> samplers = {{"Texture1", gfx::D3DTADDRESS_CLAMP},
                                                                      {"Texture2", gfx::D3DTADDRESS_CLAMP},
                                                                      {"Texture3", gfx::D3DTADDRESS_CLAMP},
                                                                      {"Texture", gfx::D3DTADDRESS_CLAMP}};
  return samplers;
}

using RenderStates = std::vector<std::pair<gfx::RenderStateType, uint32_t>>;

inline RenderStates Blended(uint32_t source, uint32_t destination) {
  return {{gfx::D3DRS_ALPHABLENDENABLE, 1},
          {gfx::D3DRS_SRCBLEND, source},
          {gfx::D3DRS_DESTBLEND, destination},
          {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}};
}

inline RenderStates Opaque() {
  return {{gfx::D3DRS_ALPHABLENDENABLE, 0}, {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}};
}

inline gfx::EffectDescription GeneratorMaskEffectDescription() {
  const std::string sprites =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/generator_mask/sprites.glsl"
      ;
  const std::string combine =
#include "effects/shaders/generator_mask/combine.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  const RenderStates over = Blended(gfx::D3DBLEND_ONE, gfx::D3DBLEND_INVSRCALPHA);
  gfx::EffectDescription d;
  d.techniques.push_back({"BlendMask", {{sprites, over, ClampedSamplers()}}});
  d.techniques.push_back({"JoinMask", {{sprites, over, ClampedSamplers()}}});
  d.techniques.push_back({"CommonTex", {{"#define GK_COMMON\n" + combine, over, ClampedSamplers()}}});
  d.techniques.push_back(
      {"Blend_ScreenTex", {{"#define GK_SCREEN\n" + combine, Opaque(), ClampedSamplers()}}});
  d.techniques.push_back(
      {"Blend_ColorDodgeTex", {{"#define GK_DODGE\n" + combine, Opaque(), ClampedSamplers()}}});
  d.techniques.push_back(
      {"Blend_SumTex",
       {{"#define GK_SUM\n" + combine, Blended(gfx::D3DBLEND_ONE, gfx::D3DBLEND_ONE), ClampedSamplers()}}});
  return d;
}

}  // namespace gk::effects::generators
