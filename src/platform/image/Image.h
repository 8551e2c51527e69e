#pragma once
// Decoded images (RGBA, 8 bits a channel, row 0 at the top) and PNG output.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gk::image {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// JPEG (libjpeg-turbo), PNG (libpng) or BMP (our own bounded reader); no other format is decoded.
// The size is checked against PictureLimits before any pixel memory is allocated. std::nullopt, with a
// reason naming the format and what is wrong in *error, for bytes that do not decode whole.
std::optional<Image> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> Load(const std::string& path, std::string* error = nullptr);
// The picture's size from its header, without decoding the pixels (no limits applied).
bool ReadSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height);

std::vector<uint8_t> EncodePng(const Image& image);
// Writes atomically (a temporary file renamed over the path); false on failure.
bool WritePng(const std::string& path, const Image& image);

}  // namespace gk::image
