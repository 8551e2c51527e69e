// The background copy effect, "common_res.dll" id 75.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 75}, [] {
  gk::gfx::EffectPassDescription pass = gk::effects::PicturePass(
#include "effects/shaders/background_copy/main.glsl"
  );
  pass.samplers[0].address = gk::gfx::D3DTADDRESS_MIRROR;  // "Background"
  return gk::effects::MainAndMainFX(pass);
});

}  // namespace
