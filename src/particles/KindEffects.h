#pragma once
// The effects that effect-drawn particle kinds draw with. Whatever effect a document links, a kind draws
// with our own implementation of its effect, registered in the effect library under the key below (the
// discharge bolt's is the shared glow effect, ("common_res.dll", 97)).
#include "platform/gfx/Effect.h"
#include "platform/gfx/EffectLibrary.h"

namespace gk {

inline const gfx::EffectKey kGlowEffectKey{"common_res.dll", 97};
inline const gfx::EffectKey kExplosionEffectKey{"glimmerkit/explosion", 0};
inline const gfx::EffectKey kTextEffectKey{"glimmerkit/text", 0};

// The registered effect for `key` made on the current device; null (with a note on standard error,
// once per key) when none is registered or it does not build.
gfx::EffectPtr CreateKindEffect(const gfx::EffectKey& key);

}  // namespace gk
