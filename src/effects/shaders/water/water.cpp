// The water effect, "common_res.dll" id 90.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 90}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/water/main.glsl"
      ));
});

}  // namespace
