#pragma once
// The lightning effect, two techniques:
// - "BlendMask_Max": the bolt's segments into a layer of the mask pair (the core layer, then the wider
//   glow layer), brightest on the bolt's axis;
// - "Main": both layers ("Texture2" glow, "Texture3" core) added to the scene as light, the core
//   turning white-hot.
#include <string>

#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"

namespace gk::effects::generators {

inline gfx::EffectDescription LightningEffectDescription() {
  const std::string bolt =
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/lightning/bolt.glsl"
      ;
  const std::string layers =
#include "effects/shaders/firework/layers.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
  const RenderStates add = Blended(gfx::D3DBLEND_ONE, gfx::D3DBLEND_ONE);
  gfx::EffectDescription d;
  d.techniques.push_back({"BlendMask_Max", {{bolt, add, ClampedSamplers()}}});
  d.techniques.push_back({"Main", {{"#define GK_LIGHTNING\n" + layers, add, ClampedSamplers()}}});
  return d;
}

}  // namespace gk::effects::generators
