#pragma once
// Building blocks of the screen effects' descriptions: a pass made of the shared picture stage
// (common/picture.glsl) and an effect's own fragment stage.
#include <string>
#include <vector>

#include "platform/gfx/EffectLibrary.h"

namespace gk::effects {

inline const char* PictureStageSource() {
  return
#include "effects/shaders/common/picture.glsl"
#include "scene/shaders/common/quad_vertex.glsl"
      ;
}

// A pass of the shared stage and `fragment`, drawing opaque unless `renderStates` say otherwise. The
// scene and mask are clamped at their edges; every other sampler wraps.
inline gfx::EffectPassDescription PicturePass(
    const char* fragment, std::vector<std::pair<gfx::RenderStateType, uint32_t>> renderStates = {
                              {gfx::D3DRS_ALPHABLENDENABLE, 0}}) {
  gfx::EffectPassDescription pass;
  pass.source = std::string(PictureStageSource()) + fragment;
  pass.renderStates = std::move(renderStates);
  pass.samplers = {{"Background", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR},
                   {"Mask", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR}};
  return pass;
}

// The "Main" form of an opaque picture pass. "Main" reads the plain picture and draws straight onto the
// slide, over the objects drawn before it, so it lays its result down only as strongly as the mask says:
// the fragment's alpha becomes the mask's strength and the pass blends. Where the mask is black the
// slide, objects included, stays as it was. ("MainFX" reads the captured scene, objects included, and
// stays opaque.)
inline gfx::EffectPassDescription MaskBlendedPass(gfx::EffectPassDescription pass) {
  const bool opaque = pass.renderStates.size() == 1 &&
                      pass.renderStates[0].first == gfx::D3DRS_ALPHABLENDENABLE &&
                      pass.renderStates[0].second == 0;
  if (!opaque) return pass;
  const std::string picture = PictureStageSource();
  const std::string fragment = pass.source.substr(picture.size());
  pass.source = picture + "#ifdef GK_FRAGMENT_SHADER\n#define main EffectMain\n#endif\n" + fragment +
                "#ifdef GK_FRAGMENT_SHADER\n#undef main\n"
                "void main() { EffectMain(); fragColor.a = clamp(MaskAt(uv), 0.0, 1.0); }\n#endif\n";
  pass.renderStates = {{gfx::D3DRS_ALPHABLENDENABLE, 1},
                       {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
                       {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA}};
  return pass;
}

// The pass for a mask that is white all over: the mask is taken as full strength without being read.
inline gfx::EffectPassDescription MaskEverywherePass(gfx::EffectPassDescription pass) {
  pass.source = "#define GK_MASK_EVERYWHERE\n" + pass.source;
  return pass;
}

// "Main" and "MainFX": both read "Background", whichever texture that is; "Main" blends by the mask.
// "MainEverywhere" and "MainFXEverywhere" draw what they draw with a mask that is white all over, without
// reading it: "Main" then lays its result down at full strength, so its pass draws opaque.
inline gfx::EffectDescription MainAndMainFX(const gfx::EffectPassDescription& pass) {
  gfx::EffectDescription description;
  const gfx::EffectPassDescription blended = MaskBlendedPass(pass);
  description.techniques.push_back({"Main", {blended}});
  description.techniques.push_back({"MainFX", {pass}});
  gfx::EffectPassDescription full = MaskEverywherePass(blended);
  if (blended.renderStates != pass.renderStates) full.renderStates = pass.renderStates;  // alpha is 1
  description.techniques.push_back({"MainEverywhere", {full}});
  description.techniques.push_back({"MainFXEverywhere", {MaskEverywherePass(pass)}});
  return description;
}

}  // namespace gk::effects
