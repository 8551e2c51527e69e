#pragma once
// The effect of static and scrolling text, three techniques of one pass each, all alpha blended:
// - "Common": the text target ("Texture1") on the sprite, tinted by the vertex colour;
// - "SimpleText": the same (the technique a scrolling text selects while its text is drawn);
// - "ScrollText": the target shifted by "Shift" (two floats, in sizes of the target).
#include <string>

#include "platform/gfx/EffectLibrary.h"

namespace gk::effects::text {

inline gfx::EffectDescription TextEffectDescription() {
  const std::string sprite =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/text/sprite.glsl"
      ;
  const std::vector<std::pair<gfx::RenderStateType, uint32_t>> blended = {
      {gfx::D3DRS_ALPHABLENDENABLE, 1},
      {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
      {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA},
      {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE},
      {gfx::D3DRS_ZENABLE, 0}};
  const std::vector<gfx::EffectSamplerDescription> clamped = {{"Texture1", gfx::D3DTADDRESS_CLAMP}};
  gfx::EffectDescription d;
  d.techniques.push_back({"Common", {{sprite, blended, clamped}}});
  d.techniques.push_back({"SimpleText", {{sprite, blended, clamped}}});
  d.techniques.push_back({"ScrollText", {{"#define GK_TEXT_SCROLL\n" + sprite, blended, clamped}}});
  return d;
}

}  // namespace gk::effects::text
