// Fuzz target: picture bytes through the decoder that every picture of a show goes through before it
// becomes a texture (JPEG, PNG, BMP, and everything else refused). A picture either decodes whole, within
// the size limits, or gives a reason.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/Image.h"
#include "platform/image/PictureLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Large claimed sizes go through the memory check instead of spending seconds on one input.
  static const bool limited = [] {
    gk::image::SetAvailableMemoryForTesting(uint64_t{64} << 20);
    return true;
  }();
  (void)limited;
  std::string reason;
  auto image = gk::image::Decode(std::span<const uint8_t>(data, size), &reason);
  if (!image) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  if (image->width == 0 || image->height == 0 || image->width > gk::image::PictureLimits::kMaxSide ||
      image->height > gk::image::PictureLimits::kMaxSide)
    __builtin_trap();
  if (image->rgba.size() != size_t{image->width} * image->height * 4) __builtin_trap();
  // Every pixel was written: touching them shows uninitialised or stray memory to the sanitisers.
  volatile uint8_t sum = 0;
  for (uint8_t b : image->rgba) sum = static_cast<uint8_t>(sum + b);
  return 0;
}
