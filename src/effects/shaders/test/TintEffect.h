#pragma once
// The test effect: one technique "Tint" of one pass that multiplies "Texture" by "Tint" and by the sum of
// the two "Weights", with alpha blending switched on by the pass. Used by the effect framework's tests.
#include "platform/gfx/EffectLibrary.h"

namespace gk::effects::test {

inline gfx::EffectDescription TintEffectDescription() {
  gfx::EffectDescription description;
  gfx::EffectPassDescription pass;
  pass.source =
#include "effects/shaders/test/tint.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  pass.renderStates = {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                       {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
                       {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA}};
  pass.samplers = {{"Texture", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_POINT}};
  description.techniques.push_back({"Tint", {pass}});
  return description;
}

}  // namespace gk::effects::test
