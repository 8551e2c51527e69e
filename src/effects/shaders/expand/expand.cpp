// The expand effect, "common_res.dll" id 102.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 102}, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/expand/main.glsl"
      ));
});

}  // namespace
