/*
 * Decodes BMP files into RGBA rows, top row first. ParseHeader reads the file and info headers
 * into a Header, settling the colour masks, where the palette lies, and the row stride.
 * ReadBmpSize and DecodeBmp both go through it, so they accept and refuse the same headers.
 * DecodeBmp then checks the picture size, and checks that the pixel bytes fit in the buffer before
 * allocating. It fills a palette of up to 256 entries and converts each row by depth: palette
 * indices, 24-bit BGR, or 16/32-bit values split apart by Channel masks.
 */
#include "platform/image/BmpDecoder.h"

#include <array>
#include <bit>
#include <new>

#include "platform/image/PictureLimits.h"

namespace gk::image {
namespace {

// The file header is 14 bytes; the pixel offset sits at byte 10 and the info header's size field
// at byte 14.
constexpr size_t kFileHeader = 14;
// These are compression codes as stored in the info header; code 6 adds an alpha mask to the three
// colour masks.
constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Writes the reason only when the caller passed one, and always returns false, so callers can
// write return Fail(...).
bool Fail(std::string* reason, const std::string& why) {
  if (reason) *reason = "BMP: " + why;
  return false;
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // The shift is the mask's trailing zero count, and max is the mask moved down by it. For 0x03E0,
  // shift is 5 and max is 31, so a field of 31 gives 255 and 16 gives 131.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    const uint32_t bits = m >> shift;
    max = bits;
  }
  uint8_t Of(uint32_t pixel) const {
    if (!mask) return 0;
    // The product is taken in 64 bits because max can be up to 2^32-1 before it is multiplied by
    // 255.
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(value * 255 / max);
  }
};

struct Header {
  uint32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bitsPerPixel = 0, compression = kRgb;
  uint32_t headerSize = 0, pixelOffset = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  size_t paletteOffset = 0;
  // Windows headers store palette entries as four bytes (B, G, R, unused); the 12-byte header
  // stores three.
  uint32_t paletteEntries = 0, paletteEntrySize = 4;
  // The stride is the bytes one stored row occupies, rounded up to a multiple of four.
  uint64_t stride = 0;
};

bool ParseHeader(std::span<const uint8_t> bytes, Header* h, std::string* reason) {
  if (!LooksLikeBmp(bytes)) return Fail(reason, "not a BMP file");
  if (bytes.size() < kFileHeader + 4) return Fail(reason, "the file is cut short in its header");
  const uint8_t* b = bytes.data();
  h->pixelOffset = Le32(b + 10);
  h->headerSize = Le32(b + kFileHeader);
  const uint32_t size = h->headerSize;
  if (size != 12 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
    return Fail(reason, "unsupported header size " + std::to_string(size));
  // bytes.size() is at least 18 here, so the subtraction cannot wrap.
  if (bytes.size() - kFileHeader < size) return Fail(reason, "the file is cut short in its header");
  const uint8_t* info = b + kFileHeader;
  int64_t height = 0;
  // The 12-byte header holds unsigned 16-bit dimensions and no compression field, so compression
  // stays kRgb.
  if (size == 12) {
    h->width = Le16(info + 4);
    height = Le16(info + 6);
    h->bitsPerPixel = Le16(info + 10);
    h->paletteEntrySize = 3;
  } else {
    const auto width = static_cast<int32_t>(Le32(info + 4));
    // A negative height marks rows stored top row first.
    height = static_cast<int32_t>(Le32(info + 8));
    if (width < 0) return Fail(reason, "negative width");
    h->width = static_cast<uint32_t>(width);
    h->bitsPerPixel = Le16(info + 14);
    h->compression = Le32(info + 16);
    h->paletteEntries = Le32(info + 32);
  }
  h->topDown = height < 0;
  h->height = static_cast<uint32_t>(height < 0 ? -height : height);

  switch (h->compression) {
    case kRgb:
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h->bitsPerPixel != 16 && h->bitsPerPixel != 32)
        return Fail(reason, "bit-field masks with " + std::to_string(h->bitsPerPixel) + " bits a pixel");
      break;
    case 1:
    case 2:
      return Fail(reason, "run-length compressed bitmaps are not supported");
    case 4:
    case 5:
      return Fail(reason, "bitmaps holding JPEG or PNG data are not supported");
    default:
      return Fail(reason, "unknown compression " + std::to_string(h->compression));
  }
  const uint32_t bpp = h->bitsPerPixel;
  // Depth is checked after compression, so a bit-field header with 24 bits was already refused
  // above.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return Fail(reason, std::to_string(bpp) + " bits a pixel is not a BMP depth");

  size_t after = kFileHeader + size;
  if (h->compression != kRgb) {
    h->hasMasks = true;
    const size_t maskCount = h->compression == kAlphaBitFields ? 4 : 3;
    // Headers of 52 bytes or more carry the masks at offset 40, and those of 56 bytes or more add
    // alpha at 52.
    if (size >= 52) {
      for (size_t i = 0; i < 3; ++i) h->masks[i] = Le32(info + 40 + 4 * i);
      if (size >= 56) h->masks[3] = Le32(info + 52);
    } else {
      // A 40-byte header is followed by the masks.
      if (bytes.size() - after < 4 * maskCount)
        return Fail(reason, "the file is cut short in its colour masks");
      for (size_t i = 0; i < maskCount; ++i) h->masks[i] = Le32(b + after + 4 * i);
      after += 4 * maskCount;
    }
    if (!h->masks[0] && !h->masks[1] && !h->masks[2]) return Fail(reason, "the colour masks are all zero");
  } else if (bpp == 16) {
    h->hasMasks = true;
    h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F;
  } else if (bpp == 32) {
    h->hasMasks = true;
    h->masks[0] = 0x00FF0000, h->masks[1] = 0x0000FF00, h->masks[2] = 0x000000FF, h->masks[3] = 0xFF000000;
  }

  if (bpp > 8) {
    h->paletteEntries = 0;  // a colour count in a true-colour header only suggests a display palette
  } else {
    // At 4 bpp most is 16, so a header listing 0 or 300 colours is taken as 16.
    const uint32_t most = 1u << bpp;
    if (h->paletteEntries == 0 || h->paletteEntries > most) h->paletteEntries = most;
    h->paletteOffset = after;
    const uint64_t paletteBytes = uint64_t{h->paletteEntries} * h->paletteEntrySize;
    // Writers often list fewer colours than the depth allows and start the pixels right after them.
    const uint64_t room = h->pixelOffset > after ? h->pixelOffset - after : 0;
    // The palette is trimmed to the gap before the pixels: with after = 54 and pixelOffset = 118,
    // the 64 bytes of room hold 16 four-byte entries.
    if (paletteBytes > room) h->paletteEntries = static_cast<uint32_t>(room / h->paletteEntrySize);
    if (h->paletteEntries == 0) return Fail(reason, "the palette is missing");
  }
  if (h->pixelOffset < after) return Fail(reason, "the pixels start inside the header");
  // A width of 10 at 24 bpp gives 240 bits, rounded to 256, so the stride is 32 bytes.
  h->stride = (uint64_t{h->width} * bpp + 31) / 32 * 4;
  return true;
}

}  // namespace

bool LooksLikeBmp(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Only the header is read; neither the size limits nor the bounds of the pixel data are checked.
bool ReadBmpSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height, std::string* reason) {
  Header h;
  if (!ParseHeader(bytes, &h, reason)) return false;
  *width = h.width;
  *height = h.height;
  return true;
}

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, std::string* reason) {
  Header h;
  if (!ParseHeader(bytes, &h, reason)) return std::nullopt;
  std::string why;
  if (!CheckPictureSize(h.width, h.height, &why)) {
    Fail(reason, why);
    return std::nullopt;
  }
  // The last row need not be padded out to a whole four bytes.
  const uint64_t lastRow = (uint64_t{h.width} * h.bitsPerPixel + 7) / 8;
  // For 10 x 3 pixels at 24 bpp, this is 32 * 2 + 30 = 94 bytes.
  const uint64_t pixelBytes = h.stride * (h.height - 1) + lastRow;
  // The offset is compared first so that the subtraction after it cannot wrap.
  if (h.pixelOffset > bytes.size() || pixelBytes > bytes.size() - h.pixelOffset) {
    Fail(reason, "the file is cut short in its pixels (" + std::to_string(bytes.size()) + " bytes, " +
                     std::to_string(uint64_t{h.pixelOffset} + pixelBytes) + " needed)");
    return std::nullopt;
  }

  // Entries past paletteEntries stay zero, but the index test below sends such indices to opaque
  // black instead.
  std::array<std::array<uint8_t, 4>, 256> palette{};
  for (uint32_t i = 0; i < h.paletteEntries; ++i) {
    const uint8_t* p = bytes.data() + h.paletteOffset + size_t{i} * h.paletteEntrySize;
    // Entries are stored as B, G, R; the fourth byte is ignored and alpha is set to 255.
    palette[i] = {p[2], p[1], p[0], 255};
  }
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);

  Image image;
  image.width = h.width;
  image.height = h.height;
  // An allocation failure becomes a reason string rather than an exception.
  try {
    image.rgba.resize(size_t{h.width} * h.height * 4);
  } catch (const std::bad_alloc&) {
    Fail(reason, "not enough memory for the pixels");
    return std::nullopt;
  }
  bool anyAlpha = false;
  const uint32_t bpp = h.bitsPerPixel;
  for (uint32_t y = 0; y < h.height; ++y) {
    const uint8_t* row = bytes.data() + h.pixelOffset + h.stride * y;
    // Bottom-up files store the bottom row first, so source row 0 lands in the last output row.
    const uint32_t outY = h.topDown ? y : h.height - 1 - y;
    uint8_t* out = image.rgba.data() + size_t{outY} * h.width * 4;
    for (uint32_t x = 0; x < h.width; ++x, out += 4) {
      if (bpp <= 8) {
        const uint32_t bit = x * bpp;
        // Indices are packed high bits first. At 4 bpp, x = 1 starts at bit 4, so the shift is 8 -
        // 4 - 4 = 0 and the index is byte 0's low nibble.
        const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette's end is black.
        const auto& colour = index < h.paletteEntries ? palette[index] : std::array<uint8_t, 4>{0, 0, 0, 255};
        std::copy(colour.begin(), colour.end(), out);
      } else if (bpp == 24) {
        const uint8_t* p = row + size_t{x} * 3;
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
      } else {
        const uint8_t* p = row + size_t{x} * (bpp / 8);
        const uint32_t pixel = bpp == 16 ? Le16(p) : Le32(p);
        out[0] = red.Of(pixel), out[1] = green.Of(pixel), out[2] = blue.Of(pixel);
        out[3] = alpha.mask ? alpha.Of(pixel) : 255;
        // anyAlpha is set only on the 16/32-bit path, the only one that reads an alpha mask.
        anyAlpha = anyAlpha || out[3] != 0;
      }
    }
  }
  // Many writers leave the fourth byte of a 32-bit pixel at zero: such a picture is opaque.
  if (alpha.mask && !anyAlpha)
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace gk::image
