#include "particles/KindEffects.h"

#include <iostream>
#include <set>
#include <string>

#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"

namespace gk {

gfx::EffectPtr CreateKindEffect(const gfx::EffectKey& key) {
  gfx::Device* device = CurrentDevice();
  if (!device) return nullptr;
  static std::set<std::string> reported;
  const gfx::EffectDescription* description = gfx::EffectLibrary::Find(key);
  std::string error;
  gfx::EffectPtr effect =
      description ? gfx::EffectLibrary::CreateFromDescription(*device, *description, &error) : nullptr;
  if (!effect && reported.insert(key.name).second)
    std::cerr << "glimmerkit: effect \"" << key.name << "\" "
              << (description ? "does not build: " + error : "is missing") << "\n";
  // The resource table tells the effect about device resets (it lets go of the targets it was given).
  if (auto* resources = DeviceResources::Current(); effect && resources && &resources->Device() == device)
    resources->Track(effect);
  return effect;
}

}  // namespace gk
