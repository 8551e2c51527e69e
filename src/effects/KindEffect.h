#pragma once
// The effect a kind of screen effect draws with. A show's effect links name compiled effects that only
// their own platform can run; every kind therefore draws with our implementation registered for it,
// whatever its link names or its record carries. The link itself is kept and written back as read.
#include "document/ArchiveTypes.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/EffectLibrary.h"

namespace gk {

// Our effect registered under `kind`, made on the current device and shared through the resource
// manager's cache; null only without a device (or when nothing is registered under the key).
gfx::EffectPtr KindEffect(const gfx::EffectKey& kind);

// The "common_res.dll" key of an effect id.
inline gfx::EffectKey CommonEffectKey(int64_t id) {
  return {"common_res.dll", id};
}

}  // namespace gk
