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

// PNG, JPEG, BMP, TGA or GIF (first frame). std::nullopt, with the decoder's reason in *error, for bytes
// that do not decode.
std::optional<Image> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> Load(const std::string& path, std::string* error = nullptr);
// The image's size without decoding the pixels.
bool ReadSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height);

std::vector<uint8_t> EncodePng(const Image& image);
// Writes atomically (a temporary file renamed over the path); false on failure.
bool WritePng(const std::string& path, const Image& image);

}  // namespace gk::image
