#pragma once
// The key our bend effect is registered under: the authoring tool gives the bend effect no effect
// link of its own.
#include "platform/gfx/EffectLibrary.h"

namespace gk::effects {

inline const gfx::EffectKey kBendEffectKey{"glimmerkit/bend.fx", 1};

}  // namespace gk::effects
