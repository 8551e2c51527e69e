// The waterfall effect, registered under our own key (QX_WaterfallFX's default link).
#include "effects/shaders/EffectSources.h"
#include "effects/shaders/waterfall/WaterfallKey.h"

namespace {

// Filed under the waterfall's own key rather than a "common_res.dll" id.
const gk::gfx::EffectRegistrar registrar(gk::effects::kWaterfallEffectKey, [] {
  // Both "Main" and "MainFX" come from copy.glsl.
  gk::gfx::EffectDescription description = gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/waterfall/copy.glsl"
      ));
  // Passed no render states, so "Noise" takes PicturePass's defaults.
  description.techniques.push_back({"Noise",
                                    {gk::effects::PicturePass(
#include "effects/shaders/waterfall/noise.glsl"
                                        )}});
  // Only "ColorWaves" alpha blends: source alpha weighs its colour against what is already in the
  // target.
  description.techniques.push_back({"ColorWaves",
                                    {gk::effects::PicturePass(
#include "effects/shaders/waterfall/color_waves.glsl"
                                        , {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                                           {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_SRCALPHA},
                                           {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_INVSRCALPHA}})}});
  return description;
});

}  // namespace
