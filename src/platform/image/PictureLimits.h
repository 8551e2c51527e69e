#pragma once
// What a picture from a show may ask of the machine. Every picture in a show comes from outside, so its
// header is checked before any pixel memory is set aside for it.
#include <cstdint>
#include <optional>
#include <string>

namespace gk::image {

// At most 16384 pixels a side and 128 megapixels (128 × 2^20, e.g. 16384 × 8192) a picture.
struct PictureLimits {
  static constexpr uint32_t kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = uint64_t{128} << 20;
};

// False, with the reason, for a size the decoders refuse: no pixels, a side or an area over the limits,
// or more RGBA memory (held twice while the picture becomes a texture) than the machine has available.
bool CheckPictureSize(uint32_t width, uint32_t height, std::string* reason);

// The memory the system reports as available to new allocations (MemAvailable), or std::nullopt where
// it cannot be read. A test may stand in a figure of its own; std::nullopt restores the real one.
std::optional<uint64_t> AvailableMemory();
void SetAvailableMemoryForTesting(std::optional<uint64_t> bytes);

}  // namespace gk::image
