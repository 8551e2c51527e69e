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
      ;
}

// A pass of the shared stage and `fragment`, drawing opaque unless `renderStates` say otherwise. The
// scene and mask are clamped at their edges; every other sampler wraps.
inline gfx::EffectPassDescription PicturePass(const char* fragment,
                                              std::vector<std::pair<gfx::RenderStateType, uint32_t>> renderStates = {
                                                  {gfx::D3DRS_ALPHABLENDENABLE, 0}}) {
  gfx::EffectPassDescription pass;
  pass.source = std::string(PictureStageSource()) + fragment;
  pass.renderStates = std::move(renderStates);
  pass.samplers = {{"Background", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR},
                   {"Mask", gfx::D3DTADDRESS_CLAMP, gfx::D3DTEXF_LINEAR}};
  return pass;
}

// "Main" and "MainFX", the same pass: both read "Background", whichever texture that is.
inline gfx::EffectDescription MainAndMainFX(const gfx::EffectPassDescription& pass) {
  gfx::EffectDescription description;
  description.techniques.push_back({"Main", {pass}});
  description.techniques.push_back({"MainFX", {pass}});
  return description;
}

}  // namespace gk::effects
