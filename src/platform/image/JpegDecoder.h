#pragma once
// JPEG pictures through libjpeg-turbo's TurboJPEG interface.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/Image.h"

namespace gk::image {

bool LooksLikeJpeg(std::span<const uint8_t> bytes);
// The size from the frame header, without decoding.
bool ReadJpegSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason);
// RGBA (alpha 255); CMYK and YCCK pictures converted to colour. A picture the decoder warns about
// (truncated, corrupt data) is refused whole rather than shown half grey.
std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* reason);

}  // namespace gk::image
