#pragma once
// The static animation effect, technique "Blend_Normal": the current frame ("Texture") times "Color",
// alpha blended.
#include <string>

#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"

namespace gk::effects::generators {

inline gfx::EffectDescription StaticAnimationEffectDescription() {
  const std::string frame =
#include "effects/shaders/static_animation/frame.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  gfx::EffectDescription d;
  d.techniques.push_back(
      {"Blend_Normal",
       {{frame, Blended(gfx::D3DBLEND_SRCALPHA, gfx::D3DBLEND_INVSRCALPHA), ClampedSamplers()}}});
  return d;
}

}  // namespace gk::effects::generators
