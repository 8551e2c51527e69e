#pragma once
// PNG pictures through libpng.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/Image.h"

namespace gk::image {

bool LooksLikePng(std::span<const uint8_t> bytes);
// The size from the IHDR chunk, without decoding.
bool ReadPngSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason);
// RGBA, whatever the stored colour type and depth. A stream that stops before its IEND chunk is refused.
std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* reason);

}  // namespace gk::image
