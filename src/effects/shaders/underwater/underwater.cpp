// The underwater effect, "common_res.dll" id 88.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 88}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/underwater/main.glsl"
      ));
});

}  // namespace
