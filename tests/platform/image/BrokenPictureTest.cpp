// Broken, truncated and hostile pictures give no picture and a reason, and a size over the limits is
// refused before any pixel memory is asked for.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "PictureTestSupport.h"
#include "document/AllocationProbe.h"
#include "platform/image/Image.h"
#include "platform/image/PictureLimits.h"

namespace gk::image {
namespace {

using testing::Bmp;
using testing::Fixture;
using testing::Put16;
using testing::Put32;
using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v high byte first, as PNG and JPEG headers store them; for example,
// 0x1234 becomes 12 34.
void PutBe16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
// Big-endian 32-bit write: i = 0 takes bits 24 to 31 and i = 3 takes bits 0 to 7, so 65535 becomes
// 00 00 FF FF.
void PutBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// PNG: the IHDR chunk starts at 8; its width and height at 16 and 20, its CRC at 29.
Bytes PngSized(uint32_t width, uint32_t height) {
  Bytes b = Fixture("blocks.png");
  PutBe32(b, 16, width);
  PutBe32(b, 20, height);
  // The CRC covers the 4 type bytes at 12 plus the 13 IHDR data bytes, which is 17 bytes. It is
  // recomputed after the size is written, so the decoder refuses the picture for its size and not
  // for a bad header checksum.
  PutBe32(b, 29, uint32_t(crc32(0, b.data() + 12, 17)));
  return b;
}
// Walks the chunks from just after the 8-byte signature. Each chunk takes a 4-byte length, a
// 4-byte type, its data and a 4-byte CRC, hence the step of 12 plus the length. The result is the
// offset of the chunk's length field, or 0 if the type is not found.
size_t PngChunk(const Bytes& b, const char* type) {
  for (size_t at = 8; at + 8 <= b.size();) {
    if (std::equal(type, type + 4, b.begin() + at + 4)) return at;
    at += 12 + (size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3]);
  }
  return 0;
}

// JPEG: the baseline frame header (FF C0) holds the height and width at +5 and +7.
size_t JpegMarker(const Bytes& b, uint8_t marker) {
  // Starts after the 2-byte start marker and returns the offset of the first FF byte followed by
  // the marker, or 0 if there is none.
  for (size_t i = 2; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == marker) return i;
  return 0;
}
Bytes JpegSized(uint32_t width, uint32_t height) {
  Bytes b = Fixture("blocks.jpg");
  const size_t sof = JpegMarker(b, 0xC0);
  // Height is written before width because the frame header stores them in that order, after its
  // 2-byte length and 1-byte precision.
  PutBe16(b, sof + 5, height);
  PutBe16(b, sof + 7, width);
  return b;
}

// BMP: width and height at 18 and 22.
Bytes BmpSized(int32_t width, int32_t height) {
  // Casting a negative int32_t to uint32_t keeps its two's-complement bits, so BmpSized(16,
  // -100000) yields a top-down height as the file sees it.
  Bytes b = Fixture("blocks.bmp");
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  return b;
}

Bytes Edited(const char* file, const std::function<void(Bytes&)>& edit) {
  Bytes b = Fixture(file);
  edit(b);
  return b;
}

// The reason is matched as a substring of the decoder's error, so "PNG: " only checks which
// decoder refused the picture.
struct BrokenCase {
  const char* name;
  Bytes bytes;
  const char* reason;  // a part of the reason
};

// The area cases sit one row past the limit: 16384 x 8193 is 134,225,920 pixels, just over the
// 134,217,728 that make 128 megapixels.
std::vector<BrokenCase> BrokenPictures() {
  return {
      {"png_huge", PngSized(65535, 65535),
       "PNG: the picture is 65535 x 65535 pixels, more than 16384 pixels a side"},
      {"png_zero", PngSized(0, 0), "PNG: "},
      {"png_one_by_100000", PngSized(1, 100000), "more than 16384 pixels a side"},
      {"png_over_128_megapixels", PngSized(16384, 8193), "more than 128 megapixels"},
      {"png_bad_header_crc", Edited("blocks.png", [](Bytes& b) { b[29] ^= 1; }), "PNG: "},
      {"png_bad_data_crc", Edited("blocks.png", [](Bytes& b) { b[PngChunk(b, "IEND") - 1] ^= 1; }), "PNG: "},
      {"png_garbage_data",
       Edited("blocks.png",
              [](Bytes& b) {
                const size_t idat = PngChunk(b, "IDAT");
                // Only the low two bytes of the IDAT length are read, so this relies on the
                // fixture's IDAT being shorter than 65536 bytes.
                const uint32_t length = uint32_t(b[idat + 2]) << 8 | b[idat + 3];
                for (size_t i = idat + 8; i < idat + 8 + length; ++i) b[i] = uint8_t(i * 37);
                // The CRC is recomputed over the type and the scrambled data, so the chunk passes
                // its checksum and the failure must come from the compressed stream itself.
                PutBe32(b, idat + 8 + length, uint32_t(crc32(0, b.data() + idat + 4, length + 4)));
              }),
       "PNG: "},
      {"png_no_end", Edited("blocks.png", [](Bytes& b) { b.resize(PngChunk(b, "IEND")); }), "no IEND chunk"},
      {"jpeg_huge", JpegSized(65500, 65500), "JPEG: the picture is 65500 x 65500 pixels"},
      {"jpeg_over_the_format", JpegSized(65535, 65535), "JPEG: "},
      {"jpeg_zero", JpegSized(0, 0), "JPEG: "},
      {"jpeg_one_by_65000", JpegSized(1, 65000), "more than 16384 pixels a side"},
      {"jpeg_over_128_megapixels", JpegSized(16384, 16384), "more than 128 megapixels"},
      {"jpeg_unsupported_process", Edited("blocks.jpg", [](Bytes& b) { b[JpegMarker(b, 0xC0) + 1] = 0xC3; }),
       "JPEG: "},
      {"jpeg_no_scan", Edited("blocks.jpg", [](Bytes& b) { b[JpegMarker(b, 0xDA) + 1] = 0xFE; }), "JPEG: "},
      {"jpeg_scan_cut_by_end_marker",
       Edited("blocks.jpg",
              [](Bytes& b) {
                const size_t sos = JpegMarker(b, 0xDA);
                // Writes an end-of-image marker 20 bytes past the scan marker, so the image ends
                // before its scan data does.
                b[sos + 20] = 0xFF, b[sos + 21] = 0xD9;
              }),
       "JPEG: "},
      {"bmp_huge", BmpSized(65535, 65535), "BMP: the picture is 65535 x 65535 pixels"},
      {"bmp_zero", BmpSized(0, 0), "BMP: the picture has no pixels (0 x 0)"},
      {"bmp_one_by_100000", BmpSized(1, 100000), "more than 16384 pixels a side"},
      {"bmp_top_down_huge", BmpSized(16, -100000), "more than 16384 pixels a side"},
      {"bmp_over_128_megapixels", BmpSized(16384, 16384), "more than 128 megapixels"},
      {"bmp_negative_width", BmpSized(-16, 16), "BMP: negative width"},
      {"bmp_run_length", Bmp(2, 2, 8, 1, Bytes(1024), Bytes(8)), "BMP: run-length compressed bitmaps"},
      {"bmp_odd_depth", Bmp(2, 2, 7, 0, {}, Bytes(8)), "BMP: 7 bits a pixel is not a BMP depth"},
      {"bmp_pixels_past_the_end", Edited("blocks.bmp", [](Bytes& b) { Put32(b, 10, 0x7FFFFFFF); }),
       "BMP: the file is cut short in its pixels"},
      {"bmp_pixels_inside_header", Edited("blocks.bmp", [](Bytes& b) { Put32(b, 10, 20); }),
       "BMP: the pixels start inside the header"},
      {"bmp_bad_header_size", Edited("blocks.bmp", [](Bytes& b) { Put32(b, 14, 0xFFFFFFF0); }),
       "BMP: unsupported header size"},
      {"bmp_zero_masks", Bmp(2, 2, 32, 3, Bytes(12), Bytes(16)), "BMP: the colour masks are all zero"},
  };
}

TEST(BrokenPictureTest, EachGivesNoPictureAndAReasonWithoutAskingForItsPixels) {
  for (const auto& c : BrokenPictures()) {
    std::string error;
    gk::test::ResetLargestAllocation();
    EXPECT_FALSE(Decode(c.bytes, &error)) << c.name;
    // The limit is 1 MiB, far below any rejected picture's pixel buffer; 16384 x 8193 at 4 bytes a
    // pixel would need over 512 MB.
    EXPECT_LT(gk::test::LargestAllocation(), size_t{1} << 20) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(BrokenPictureTest, EveryTruncationGivesNoPictureAndAReason) {
  for (const char* file : {"blocks.jpg", "blocks.png", "blocks.bmp", "blocks_pal8.bmp", "blocks_pal8.png"}) {
    const Bytes whole = Fixture(file);
    // The whole file must decode first, so each failure below comes from the cut alone.
    ASSERT_TRUE(Decode(whole)) << file;
    // Every prefix is tried, from the empty one (n = 0) up to one byte short of the whole file.
    for (size_t n = 0; n < whole.size(); ++n) {
      std::string error;
      EXPECT_FALSE(Decode(Bytes(whole.begin(), whole.begin() + n), &error)) << file << " cut to " << n;
      EXPECT_FALSE(error.empty()) << file << " cut to " << n;
    }
  }
}

TEST(PictureLimitsTest, TheLargestAllowedSizesPassAndMemoryTheMachineLacksIsRefused) {
  std::string why;
  // 16384 x 8192 is exactly 128 megapixels, so both orientations sit on the limit and pass.
  EXPECT_TRUE(CheckPictureSize(16384, 8192, &why)) << why;
  EXPECT_TRUE(CheckPictureSize(8192, 16384, &why)) << why;
  EXPECT_FALSE(CheckPictureSize(16385, 1, &why));
  EXPECT_FALSE(CheckPictureSize(16384, 8193, &why));

  // Pictures that add up to more than the machine holds: once little memory is left, the next large
  // picture is refused cleanly, before its pixels are allocated.
  SetAvailableMemoryForTesting(uint64_t{64} << 20);
  EXPECT_TRUE(CheckPictureSize(2048, 2048, &why)) << why;  // 32 MB with its texture
  const Bytes png = PngSized(4096, 4096);                  // 128 MB with its texture
  std::string error;
  gk::test::ResetLargestAllocation();
  // 4096 x 4096 at 4 bytes a pixel is 64 MB, and counting it again for the texture gives 128 MB,
  // which is more than the 64 MB available.
  EXPECT_FALSE(Decode(png, &error));
  EXPECT_LT(gk::test::LargestAllocation(), size_t{1} << 20);
  EXPECT_EQ(error, "PNG: not enough memory for a 4096 x 4096 picture (128 MB needed, 64 MB available)");
  // The available-memory setting persists between tests, so it is cleared here to let later tests
  // use the machine's real memory.
  SetAvailableMemoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace gk::image
