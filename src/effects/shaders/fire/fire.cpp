// The fire effect, "common_res.dll" id 92: "Main" (the fire effect's flames), "AsEffect" (the flame
// scene's), and "MainFX", the captured scene put back as it is.
#include "effects/shaders/EffectSources.h"

namespace {

using gk::gfx::EffectPassDescription;

EffectPassDescription FlamePass(const char* fragment,
                                std::vector<std::pair<gk::gfx::RenderStateType, uint32_t>> renderStates) {
  EffectPassDescription pass;
  pass.source = std::string(
#include "effects/shaders/fire/flames.glsl"
                    ) +
                fragment;
  pass.renderStates = std::move(renderStates);
  pass.samplers = {{"Mask", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR}};
  return pass;
}

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 92}, [] {
  gk::gfx::EffectDescription description;
  description.techniques.push_back({"Main",
                                    {FlamePass(
#include "effects/shaders/fire/main.glsl"
                                        , {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                                           {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_SRCALPHA},
                                           {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_ONE}})}});
  description.techniques.push_back({"AsEffect",
                                    {FlamePass(
#include "effects/shaders/fire/as_effect.glsl"
                                        , {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                                           {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_SRCALPHA},
                                           {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_INVSRCALPHA}})}});
  description.techniques.push_back({"MainFX",
                                    {gk::effects::PicturePass(
#include "effects/shaders/common/copy.glsl"
                                        )}});
  return description;
});

}  // namespace
