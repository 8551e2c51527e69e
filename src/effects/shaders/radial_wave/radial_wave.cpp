// The radial wave effect, "common_res.dll" id 103.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 103}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/radial_wave/main.glsl"
      ));
});

}  // namespace
