#pragma once
// The explosion effect: technique "Main", one pass over the explosion's sprite that adds the fire's light
// and lays its smoke over the slide (colour premultiplied by coverage; see main.glsl for its parameters).
#include <string>

#include "platform/gfx/EffectLibrary.h"

namespace gk::effects::explosion {

inline gfx::EffectDescription ExplosionEffectDescription() {
  gfx::EffectDescription d;
  d.techniques.push_back(
      {"Main",
       {{
#include "effects/shaders/common/sprite_vertex.glsl"
#include "effects/shaders/explosion/main.glsl"
           ,
           {{gfx::D3DRS_ALPHABLENDENABLE, 1},
            {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_ONE},
            {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA},
            {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE},
            {gfx::D3DRS_ZENABLE, 0}},
           {{"GradientTex", gfx::D3DTADDRESS_CLAMP}, {"NoiseTex", gfx::D3DTADDRESS_WRAP}}}}});
  return d;
}

}  // namespace gk::effects::explosion
