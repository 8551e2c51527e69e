#pragma once
// The smoke effect, technique "Main": puffs ("Texture1" × vertex colour) alpha blended over the scene,
// their inside uneven and their edges thinning first.
#include <string>

#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"

namespace gk::effects::generators {

inline gfx::EffectDescription SmokeEffectDescription() {
  const std::string puffs =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/smoke/puffs.glsl"
      ;
  const std::string over =
#include "effects/shaders/generator_mask/combine.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  gfx::EffectDescription d;
  std::vector<gfx::EffectSamplerDescription> samplers = {{"Texture1", gfx::D3DTADDRESS_CLAMP}};
  const RenderStates premultiplied = Blended(gfx::D3DBLEND_ONE, gfx::D3DBLEND_INVSRCALPHA);
  d.techniques.push_back(
      {"Main", {{puffs, Blended(gfx::D3DBLEND_SRCALPHA, gfx::D3DBLEND_INVSRCALPHA), samplers}}});
  d.techniques.push_back({"Layer", {{"#define GK_PREMULTIPLIED\n" + puffs, premultiplied, samplers}}});
  d.techniques.push_back({"Over", {{"#define GK_COMMON\n" + over, premultiplied, samplers}}});
  return d;
}

}  // namespace gk::effects::generators
