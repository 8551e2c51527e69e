// The cloud effect, registered under our own key (QX_CloudFX draws with it whatever its link names).
#include "effects/shaders/EffectSources.h"
#include "effects/shaders/cloud/CloudKey.h"

namespace {

namespace gfx = gk::gfx;

gfx::EffectPassDescription CloudPass(const char* fragment,
                                     std::vector<std::pair<gfx::RenderStateType, uint32_t>> renderStates) {
  // An empty fragment yields the shared picture stage alone, so the cloud library can sit between
  // that stage and the effect's own fragment.
  gfx::EffectPassDescription pass = gk::effects::PicturePass("", std::move(renderStates));
  pass.source += std::string(
#include "effects/shaders/cloud/clouds.glsl"
                     ) +
                 fragment;
  // The cloud image tiles; the scene does not.
  pass.samplers = {{"Mask", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR},
                   {"Scene", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR}};
  return pass;
}

// "Main" blends the cloud fragment over the slide by its source alpha, while "MainFX", which reads
// the captured scene, draws opaque.
const gfx::EffectRegistrar registrar(gk::effects::kCloudEffectKey, [] {
  const gfx::EffectPassDescription main = CloudPass(
#include "effects/shaders/cloud/main.glsl"
      , {{gfx::D3DRS_ALPHABLENDENABLE, 1},
         {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
         {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA}});
  const gfx::EffectPassDescription mainFX = CloudPass(
#include "effects/shaders/cloud/main_fx.glsl"
      , {{gfx::D3DRS_ALPHABLENDENABLE, 0}});
  gfx::EffectDescription description;
  description.techniques.push_back({"Main", {main}});
  description.techniques.push_back({"MainFX", {mainFX}});
  // The Everywhere forms are the same passes with GK_MASK_EVERYWHERE defined at the top, so the
  // mask counts as full strength without being read. Their blend states stay as given.
  description.techniques.push_back({"MainEverywhere", {gk::effects::MaskEverywherePass(main)}});
  description.techniques.push_back({"MainFXEverywhere", {gk::effects::MaskEverywherePass(mainFX)}});
  return description;
});

}  // namespace
