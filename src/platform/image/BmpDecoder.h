#pragma once
// BMP pictures, read by a small bounded reader: uncompressed 1, 4, 8, 16, 24 and 32 bits a pixel, with
// or without bit-field masks, bottom-up or top-down, Windows and OS/2 headers. Run-length and embedded
// JPEG/PNG bitmaps are refused with a reason.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/Image.h"

namespace gk::image {

bool LooksLikeBmp(std::span<const uint8_t> bytes);
bool ReadBmpSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason);
// RGBA. 32-bit pictures keep their alpha unless every alpha byte is 0 (then they are opaque).
std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, std::string* reason);

}  // namespace gk::image
