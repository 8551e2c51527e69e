// The fire effect, "common_res.dll" id 92: "Main" (the fire effect's flames), "AsEffect" (the flame
// scene's), "MainFX", the captured scene put back as it is, and the half-resolution forms of the flames:
// "MainHeat" and "AsEffectHeat" write their heat into a small target, "MainOver" and "AsEffectOver" colour
// it over the slide as "Main" and "AsEffect" do; "AsEffectWithPicture" draws the picture with the band's
// flames over it in one pass.
#include "effects/shaders/EffectSources.h"

namespace {

using gk::gfx::EffectPassDescription;
using RenderStates = std::vector<std::pair<gk::gfx::RenderStateType, uint32_t>>;

// The flames' stages, the look `look` and the fragment stage chosen by `define` (passes.glsl).
EffectPassDescription FlamePass(const char* look, const char* define, RenderStates renderStates) {
  EffectPassDescription pass;
  pass.source = std::string(
#include "effects/shaders/fire/flames.glsl"
                    ) +
                look +
#include "effects/shaders/fire/heat.glsl"
                +"#define " + define + "\n" +
#include "effects/shaders/fire/passes.glsl"
      ;
  pass.renderStates = std::move(renderStates);
  pass.samplers = {{"Mask", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR},
                   {"Heat", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR},
                   {"Picture", gk::gfx::D3DTADDRESS_CLAMP, gk::gfx::D3DTEXF_LINEAR}};
  return pass;
}

const char* const kMainLook =
#include "effects/shaders/fire/main.glsl"
    ;
const char* const kBandLook =
#include "effects/shaders/fire/as_effect.glsl"
    ;

const RenderStates kAdded = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                             {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_SRCALPHA},
                             {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_ONE}};
const RenderStates kOver = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                            {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_SRCALPHA},
                            {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_INVSRCALPHA}};
const RenderStates kPremultipliedOver = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 1},
                                         {gk::gfx::D3DRS_SRCBLEND, gk::gfx::D3DBLEND_ONE},
                                         {gk::gfx::D3DRS_DESTBLEND, gk::gfx::D3DBLEND_INVSRCALPHA}};
// The heat target is written whole, whatever scissor the slide is drawing with.
const RenderStates kStored = {{gk::gfx::D3DRS_ALPHABLENDENABLE, 0}, {gk::gfx::D3DRS_SCISSORTESTENABLE, 0}};

const gk::gfx::EffectRegistrar registrar({"common_res.dll", 92}, [] {
  gk::gfx::EffectDescription description;
  description.techniques.push_back({"Main", {FlamePass(kMainLook, "FIRE_MAIN", kAdded)}});
  description.techniques.push_back({"AsEffect", {FlamePass(kBandLook, "FIRE_BAND", kOver)}});
  description.techniques.push_back({"MainFX",
                                    {gk::effects::PicturePass(
#include "effects/shaders/common/copy.glsl"
                                        )}});
  description.techniques.push_back({"MainHeat", {FlamePass(kMainLook, "FIRE_MAIN_HEAT", kStored)}});
  description.techniques.push_back({"MainOver", {FlamePass(kMainLook, "FIRE_MAIN_OVER", kAdded)}});
  description.techniques.push_back({"AsEffectHeat", {FlamePass(kBandLook, "FIRE_BAND_HEAT", kStored)}});
  description.techniques.push_back(
      {"AsEffectOver", {FlamePass(kBandLook, "FIRE_BAND_OVER", kPremultipliedOver)}});
  description.techniques.push_back(
      {"AsEffectWithPicture",
       {FlamePass(kBandLook, "FIRE_BAND_WITH_PICTURE", {{gk::gfx::D3DRS_ALPHABLENDENABLE, 0}})}});
  return description;
});

}  // namespace
