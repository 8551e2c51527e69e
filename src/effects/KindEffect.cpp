#include "effects/KindEffect.h"

#include "effects/EffectResources.h"
#include "scene/SceneContext.h"

namespace gk {

gfx::EffectPtr KindEffect(const gfx::EffectKey& kind) {
  const ResourceKey key{FromUtf8(kind.name), kind.stamp};
  if (gfx::EffectPtr effect = GetEffect(key)) return effect;
  // The show files bytes under the key that are no compiled effect (a picture of its own, say): our
  // implementation still draws.
  gfx::Device* device = CurrentDevice();
  const gfx::EffectDescription* description = gfx::EffectLibrary::Find(kind);
  if (!device || !description) return nullptr;
  return gfx::EffectLibrary::CreateFromDescription(*device, *description);
}

}  // namespace gk
