// The effect that static and scrolling text draw with, whatever effect their documents link.
#include "effects/shaders/text/TextEffect.h"

namespace {
const gk::gfx::EffectRegistrar registrar({"glimmerkit/text", 0}, gk::effects::text::TextEffectDescription);
}
