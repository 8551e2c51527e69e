#include "particles/KindEffects.h"

#include <iostream>
#include <set>
#include <string>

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
    std::cerr << "glimmerkit: effect \"" << key.name << "\" " << (description ? "does not build: " + error : "is missing")
              << "\n";
  return effect;
}

}  // namespace gk
