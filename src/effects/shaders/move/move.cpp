// The move effect, "common_res.dll" id 91.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 91}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/move/main.glsl"
      ));
});

}  // namespace
