// Feeds arbitrary bytes to the compiled-effect loader, then runs every pass of what loads: its states,
// expressions, shader selection and constant tables. A failure must come with a reason; whatever loads
// must write back to bytes that load to the same effect.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/EffectInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gk::gfx::fx;
  LoadResult loaded = LoadEffect(std::span<const uint8_t>(data, size));
  if (!loaded.effect) {
    if (loaded.error.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> again = WriteEffect(*loaded.effect);
  LoadResult reloaded = LoadEffect(again);
  if (!reloaded.effect || WriteEffect(*reloaded.effect) != again) __builtin_trap();
  std::string error;
  auto instance = EffectInstance::Make(std::move(*loaded.effect), &error);
  if (!instance) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const auto& technique : instance->Binary().techniques)
    for (uint32_t pass = 0; pass < technique.passes.size() && pass < 64; ++pass)
      instance->Evaluate(technique, pass, &error);
  return 0;
}
