/*
 * Chooses a decoder by the picture's leading bytes and either decodes it to RGBA or reads only its
 * header size. Load reads a whole file into memory before decoding. EncodePng has stb_image_write
 * stream its PNG output into a vector. WritePng writes that vector to a side file and renames it
 * over the target.
 */
#include "platform/image/Image.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/image/BmpDecoder.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/PngDecoder.h"

namespace gk::image {

std::optional<Image> Decode(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "no picture bytes";
    return std::nullopt;
  }
  // The first signature that matches picks the decoder, and that decoder's own reason is passed on
  // unchanged.
  if (LooksLikeJpeg(bytes)) return DecodeJpeg(bytes, error);
  if (LooksLikePng(bytes)) return DecodePng(bytes, error);
  if (LooksLikeBmp(bytes)) return DecodeBmp(bytes, error);
  if (error) *error = "not a JPEG, PNG or BMP picture";
  return std::nullopt;
}

std::optional<Image> Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  // The extra parentheses keep this from being read as a function declaration. An empty file still
  // reaches Decode and fails with "no picture bytes".
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = Decode(bytes, error);
  // The path goes in front of the decoder's reason, giving for example "a.png: PNG: ...".
  if (!image && error) *error = path + ": " + *error;
  return image;
}

// Empty or unknown bytes fail every signature test and return false without a reason, leaving
// *width and *height untouched.
bool ReadSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height) {
  if (LooksLikeJpeg(bytes)) return ReadJpegSize(bytes, width, height, nullptr);
  if (LooksLikePng(bytes)) return ReadPngSize(bytes, width, height, nullptr);
  if (LooksLikeBmp(bytes)) return ReadBmpSize(bytes, width, height, nullptr);
  return false;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  std::vector<uint8_t> out;
  // The product is taken in size_t so it cannot wrap in 32 bits; a 2 x 3 picture needs at least 24
  // bytes. An empty result tells WritePng the encode failed.
  if (image.width == 0 || image.height == 0 || image.rgba.size() < size_t(image.width) * image.height * 4)
    return out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* sink = static_cast<std::vector<uint8_t>*>(context);
        auto* begin = static_cast<const uint8_t*>(data);
        sink->insert(sink->end(), begin, begin + size);
      },
      &out, static_cast<int>(image.width), static_cast<int>(image.height), 4, image.rgba.data(),
      static_cast<int>(image.width * 4));
  return out;
}

bool WritePng(const std::string& path, const Image& image) {
  const std::vector<uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed write removes the side file, so an existing file at the path is left unchanged.
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace gk::image
