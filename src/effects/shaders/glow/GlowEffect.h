#pragma once
// The glow effect of glowing sprite systems, four techniques of one pass each:
// - "Blend_Max": the sprites' glow ("Texture1" × vertex colour) into the glow target, premultiplied;
//   overlapping glows add up and saturate;
// - "Blend_Screen" and "Blend_Normal": the glow target ("Texture2") over the scene ("Texture1") on the
//   picture-sized quad, tinted and scaled by "BlendColor";
// - "Over_Screen" and "Over_Normal": the same, drawn by blending over the scene already in the target
//   (no "Texture1"), so that the pass can keep to where the glow is;
// - "Common": the sprites themselves ("Texture1" × vertex colour), alpha blended.
#include <string>

#include "platform/gfx/EffectLibrary.h"

namespace gk::effects::glow {

inline gfx::EffectDescription GlowEffectDescription() {
  const std::string sprites =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/glow/sprites.glsl"
      ;
  const std::string composite =
#include "effects/shaders/glow/composite.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  const std::vector<gfx::EffectSamplerDescription> clamped = {{"Texture1", gfx::D3DTADDRESS_CLAMP},
                                                              {"Texture2", gfx::D3DTADDRESS_CLAMP}};
  const std::vector<std::pair<gfx::RenderStateType, uint32_t>> opaque = {
      {gfx::D3DRS_ALPHABLENDENABLE, 0}, {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}};
  gfx::EffectDescription d;
  d.techniques.push_back({"Blend_Max",
                          {{"#define GK_GLOW_PREMULTIPLY\n" + sprites,
                            {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                             {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_ONE},
                             {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_ONE},
                             {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}},
                            clamped}}});
  d.techniques.push_back({"Blend_Screen", {{"#define GK_GLOW_SCREEN\n" + composite, opaque, clamped}}});
  d.techniques.push_back({"Blend_Normal", {{composite, opaque, clamped}}});
  d.techniques.push_back({"Over_Screen",
                          {{"#define GK_GLOW_OVER\n#define GK_GLOW_SCREEN\n" + composite,
                            {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                             {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_ONE},
                             {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCCOLOR},
                             {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}},
                            clamped}}});
  d.techniques.push_back({"Over_Normal",
                          {{"#define GK_GLOW_OVER\n" + composite,
                            {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                             {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
                             {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA},
                             {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}},
                            clamped}}});
  d.techniques.push_back({"Common",
                          {{sprites,
                            {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                             {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
                             {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA},
                             {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}},
                            clamped}}});
  return d;
}

}  // namespace gk::effects::glow
