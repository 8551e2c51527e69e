// The heat haze effect, "common_res.dll" id 63.
#include "effects/shaders/EffectSources.h"

namespace {

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 63}, [] {
  gk::gfx::EffectPassDescription pass = gk::effects::PicturePass(
#include "effects/shaders/haze/main.glsl"
  );
  pass.samplers.push_back({"SceneTex", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR});
  gk::gfx::EffectDescription description;
  description.techniques.push_back({"BumpmapDistortLow2", {pass}});
  return description;
});

}  // namespace
