// Fuzz target: picture bytes through the decoder that every picture of a show goes through before it
// becomes a texture (JPEG, PNG, BMP, and everything else refused). A picture either decodes whole, within
// the size limits, or gives a reason. JPEG bytes also go through the band-by-band reader that fills large
// textures: it reads within bounds or gives a reason, and where both decode, it gives the same pixels.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Image.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/JpegRowReader.h"
#include "platform/image/PictureLimits.h"

namespace {

void ReadInBands(std::span<const uint8_t> bytes, const gk::image::Image* whole) {
  std::string reason;
  auto reader = gk::image::JpegRowReader::Open(bytes, &reason);
  if (!reader) {
    if (reason.empty()) __builtin_trap();
    return;
  }
  const size_t stride = size_t{reader->Width()} * 4;
  std::vector<uint8_t> band(stride * 7);
  std::vector<uint8_t> all;
  while (reader->RowsRead() < reader->Height()) {
    const uint32_t read = reader->Read(band.data(), 7, &reason);
    if (read == 0) {
      if (reason.empty()) __builtin_trap();
      return;
    }
    if (read > 7) __builtin_trap();
    all.insert(all.end(), band.begin(), band.begin() + stride * read);
  }
  if (!whole || whole->width != reader->Width() || whole->height != reader->Height()) return;
  for (size_t i = 0; i < all.size(); i += 4)
    if (all[i] != whole->rgba[i + 2] || all[i + 1] != whole->rgba[i + 1] || all[i + 2] != whole->rgba[i] ||
        all[i + 3] != whole->rgba[i + 3])
      __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Large claimed sizes go through the memory check instead of spending seconds on one input.
  static const bool limited = [] {
    gk::image::SetAvailableMemoryForTesting(uint64_t{64} << 20);
    return true;
  }();
  (void)limited;
  const std::span<const uint8_t> bytes(data, size);
  std::string reason;
  auto image = gk::image::Decode(bytes, &reason);
  if (gk::image::LooksLikeJpeg(bytes)) ReadInBands(bytes, image ? &*image : nullptr);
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
