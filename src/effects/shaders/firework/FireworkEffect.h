#pragma once
// The firework effect, two techniques:
// - "BlendMask_Max": shells and sparks ("Texture1" × vertex colour) added up into a layer of the mask
//   pair (the core layer first, then the larger glow layer);
// - "Main": both layers ("Texture2" glow, "Texture3" core) added to the scene as light, the core
//   burning white where the sparks are dense.
#include <string>

#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"

namespace gk::effects::generators {

inline gfx::EffectDescription FireworkEffectDescription() {
  // Sparks are the generator mask's sprites, added up so that dense bursts glow brighter.
  const std::string sparks =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/generator_mask/sprites.glsl"
      ;
  const std::string layers =
#include "effects/shaders/firework/layers.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  const RenderStates add = Blended(gfx::D3DBLEND_ONE, gfx::D3DBLEND_ONE);
  gfx::EffectDescription d;
  d.techniques.push_back({"BlendMask_Max", {{sparks, add, ClampedSamplers()}}});
  d.techniques.push_back({"Main", {{layers, add, ClampedSamplers()}}});
  return d;
}

}  // namespace gk::effects::generators
