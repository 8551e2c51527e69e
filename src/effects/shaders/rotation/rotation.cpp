// The rotation effect, registered under our own key (QX_RotationFX draws with it whatever its link
// names).
#include "effects/shaders/EffectSources.h"
#include "effects/shaders/rotation/RotationKey.h"

namespace {

const gk::gfx::EffectRegistrar registrar(gk::effects::kRotationEffectKey, [] {
  return gk::effects::MainAndMainFX(gk::effects::PicturePass(
#include "effects/shaders/rotation/main.glsl"
      ));
});

}  // namespace
