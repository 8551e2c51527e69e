// The glow effect stands in for the compiled glow effect of the shared resources (the discharge bolt's).
#include "effects/shaders/glow/GlowEffect.h"

namespace {
const gk::gfx::EffectRegistrar registrar({"common_res.dll", 97}, gk::effects::glow::GlowEffectDescription);
}
