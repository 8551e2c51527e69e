#include "platform/image/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <new>

#include "platform/image/PictureLimits.h"

namespace gk::image {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool Fail(std::string* reason, const std::string& why) {
  if (reason) *reason = "PNG: " + why;
  return false;
}

// Walks the chunk list (lengths only) to the IEND chunk. libpng would show a picture whose last rows are
// missing if the stream stopped after the pixel data; a cut stream is refused instead.
bool EndsWithIend(std::span<const uint8_t> bytes) {
  size_t at = sizeof kSignature;
  while (bytes.size() - at >= 12) {
    const uint32_t length = BigEndian32(bytes.data() + at);
    if (length > bytes.size() - at - 12) return false;
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += size_t{length} + 12;
  }
  return false;
}

struct Reader {
  png_image image{};
  Reader() { image.version = PNG_IMAGE_VERSION; }
  ~Reader() { png_image_free(&image); }
  bool Begin(std::span<const uint8_t> bytes, std::string* reason) {
    if (!LooksLikePng(bytes)) return Fail(reason, "not a PNG stream");
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
      return Fail(reason, image.message[0] ? image.message : "unreadable header");
    return true;
  }
};

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool ReadPngSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason) {
  Reader reader;
  if (!reader.Begin(bytes, reason)) return false;
  *width = reader.image.width;
  *height = reader.image.height;
  return true;
}

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* reason) {
  Reader reader;
  if (!reader.Begin(bytes, reason)) return std::nullopt;
  std::string why;
  if (!CheckPictureSize(reader.image.width, reader.image.height, &why)) {
    Fail(reason, why);
    return std::nullopt;
  }
  if (!EndsWithIend(bytes)) {
    Fail(reason, "the stream is cut short (no IEND chunk)");
    return std::nullopt;
  }
  Image image;
  image.width = reader.image.width;
  image.height = reader.image.height;
  try {
    image.rgba.resize(size_t{image.width} * image.height * 4);
  } catch (const std::bad_alloc&) {
    Fail(reason, "not enough memory for the pixels");
    return std::nullopt;
  }
  reader.image.format = PNG_FORMAT_RGBA;
  // A 16-bit picture that says nothing of its colour space (no gAMA, sRGB or iCCP chunk) is sRGB, as
  // picture viewers and editors take it; libpng's simplified reader would take it as linear light and
  // brighten it on the way to 8 bits (grey 76 came out as 147).
  reader.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  if (!png_image_finish_read(&reader.image, nullptr, image.rgba.data(), 0, nullptr)) {
    Fail(reason, reader.image.message[0] ? reader.image.message : "undecodable pixel data");
    return std::nullopt;
  }
  return image;
}

}  // namespace gk::image
