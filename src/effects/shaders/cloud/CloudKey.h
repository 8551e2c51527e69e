#pragma once
// The key our cloud effect is registered under: the authoring tool gives clouds no effect link of their
// own.
#include "platform/gfx/EffectLibrary.h"

namespace gk::effects {

inline const gfx::EffectKey kCloudEffectKey{"glimmerkit/clouds.fx", 1};

}  // namespace gk::effects
