#pragma once
// The plant effect, technique "Main": the image ("Texture") on the plant's quad, swaying about its root
// by "Time", "Frequency", "WMagnitude" and "BMagnitude", grown to the alpha of "color".
#include <string>

#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"

namespace gk::effects::generators {

inline gfx::EffectDescription PlantEffectDescription() {
  const std::string sway =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/plant/sway.glsl"
      ;
  gfx::EffectDescription d;
  d.techniques.push_back(
      {"Main", {{sway, Blended(gfx::D3DBLEND_SRCALPHA, gfx::D3DBLEND_INVSRCALPHA), ClampedSamplers()}}});
  return d;
}

}  // namespace gk::effects::generators
