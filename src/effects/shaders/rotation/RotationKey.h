#pragma once
// The key our rotation effect is registered under: the authoring tool gives the rotation effect no effect
// link of its own.
#include "platform/gfx/EffectLibrary.h"

namespace gk::effects {

inline const gfx::EffectKey kRotationEffectKey{"glimmerkit/rotation.fx", 1};

}  // namespace gk::effects
