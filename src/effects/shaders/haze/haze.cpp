// The heat haze effect, "common_res.dll" id 63: "BumpmapDistortLow2" bends every pixel's lookup of the
// scene; "BumpmapDistortGrid" bends it at the corners of a grid of cells drawn over the picture;
// "BumpmapDistortGridFlames" bends the picture and the flame scene's band on that grid without a capture.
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
  // The grid's vertex stage with a fragment stage that reads the picture and the flame scene's band.
  gk::gfx::EffectPassDescription flames;
  flames.source = std::string(kBend) + "#define HAZE_FLAMES\n" +
#include "effects/shaders/haze/grid.glsl"
#include "effects/shaders/haze/grid_flames.glsl"
      ;
  flames.renderStates = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 0}};
  flames.samplers = {{"Picture", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR},
                     {"Flames", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR}};
  gk::gfx::EffectDescription description;
  description.techniques.push_back({"BumpmapDistortLow2", {pass}});
  description.techniques.push_back({"BumpmapDistortGrid", {grid}});
  description.techniques.push_back({"BumpmapDistortGridFlames", {flames}});
  return description;
});

}  // namespace
