// The heat haze effect, "common_res.dll" id 63: "BumpmapDistortLow2" bends every pixel's lookup of the
// scene; "BumpmapDistortGrid" bends it at the corners of a grid of cells drawn over the picture.
#include "effects/shaders/EffectSources.h"

namespace {

const char* const kBend =
#include "effects/shaders/haze/bend.glsl"
    ;

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 63}, [] {
  gk::gfx::EffectPassDescription pass =
      gk::effects::PicturePass((std::string("#ifdef GK_FRAGMENT_SHADER\n") + kBend + "#endif\n" +
#include "effects/shaders/haze/main.glsl"
                                )
                                   .c_str());
  pass.samplers.push_back({"SceneTex", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR});
  gk::gfx::EffectPassDescription grid;
  grid.source = std::string(kBend) +
#include "effects/shaders/haze/grid.glsl"
      ;
  grid.renderStates = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 0}};
  grid.samplers = {{"SceneTex", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR}};
  gk::gfx::EffectDescription description;
  description.techniques.push_back({"BumpmapDistortLow2", {pass}});
  description.techniques.push_back({"BumpmapDistortGrid", {grid}});
  return description;
});

}  // namespace
