// The pattern brush effect, "common_res.dll" id 78.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 78}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/pattern/main.glsl"
      ));
});

}  // namespace
