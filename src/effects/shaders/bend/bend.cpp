// The bend effect, registered under our own key (QX_BendFX draws with it whatever its link names).
#include "effects/shaders/EffectSources.h"
#include "effects/shaders/bend/BendKey.h"

namespace {

const gk::gfx::EffectRegistrar registrar(gk::effects::kBendEffectKey, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/bend/main.glsl"
      ));
});

}  // namespace
