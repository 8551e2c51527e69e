#pragma once
// The key our waterfall effect is registered under: the authoring tool gives the waterfall no effect
// link of its own, so its default names ours.
#include "platform/gfx/EffectLibrary.h"

namespace gk::effects {

inline const gfx::EffectKey kWaterfallEffectKey{"glimmerkit/waterfall.fx", 1};

}  // namespace gk::effects
