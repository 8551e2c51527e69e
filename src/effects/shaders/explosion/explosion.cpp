// The effect explosions draw with, whatever effect their documents link.
#include "effects/shaders/explosion/ExplosionEffect.h"

namespace {
const gk::gfx::EffectRegistrar registrar({"glimmerkit/explosion", 0},
                                         gk::effects::explosion::ExplosionEffectDescription);
}
