// Pictures as cameras, scanners and print work make them: 16-bit PNGs that say nothing of their colour
// space are sRGB, and four-colour JPEGs (CMYK, YCCK) are shown in colour, whole and band by band.
#include <gtest/gtest.h>

#include "PictureTestSupport.h"
#include "platform/image/Image.h"
#include "platform/image/JpegRowReader.h"

namespace gk::image {
namespace {

using testing::Fixture;

TEST(PicturesAsPeopleHaveThemTest, SixteenBitPngsWithoutGammaAreSrgb) {
  struct Case {
    const char* file;
    int grey;  // the value each pixel shows
    int tolerance;
  };
  // Stored grey 76 (as 76 * 257); with gAMA 1.0 the same values are linear light, much brighter in sRGB.
  for (const Case& c : {Case{"grey16.png", 76, 0}, Case{"grey16_linear.png", 149, 2}}) {
    std::string error;
    auto image = Decode(Fixture(c.file), &error);
    ASSERT_TRUE(image) << c.file << ": " << error;
    ASSERT_EQ(image->width * 100 + image->height, 404u) << c.file;
    for (size_t i = 0; i < image->rgba.size(); i += 4) {
      ASSERT_NEAR(image->rgba[i], c.grey, c.tolerance) << c.file << " texel " << i / 4;
      ASSERT_EQ(image->rgba[i + 1], image->rgba[i]) << c.file;
      ASSERT_EQ(image->rgba[i + 2], image->rgba[i]) << c.file;
      ASSERT_EQ(image->rgba[i + 3], 255) << c.file;
    }
  }
}

// The blocks: red top left, green top right, blue bottom left, white bottom right.
void ExpectBlocks(const std::vector<uint8_t>& pixels, bool bgra, const std::string& what) {
  ASSERT_EQ(pixels.size(), 16u * 16 * 4) << what;
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      const bool right = x >= 8, bottom = y >= 8;
      const int want[3] = {right == bottom ? 255 : 0, right ? 255 : 0, bottom ? 255 : 0};
      const uint8_t* p = &pixels[(size_t(y) * 16 + x) * 4];
      const int r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2];
      ASSERT_NEAR(r, want[0], 10) << what << " at " << x << "," << y;
      ASSERT_NEAR(g, want[1], 10) << what << " at " << x << "," << y;
      ASSERT_NEAR(b, want[2], 10) << what << " at " << x << "," << y;
      ASSERT_EQ(p[3], 255) << what << " at " << x << "," << y;
    }
}

TEST(PicturesAsPeopleHaveThemTest, FourColourJpegsAreShownInColour) {
  for (const char* file : {"blocks_cmyk.jpg", "blocks_ycck.jpg", "blocks_ycck_im.jpg"}) {
    const auto bytes = Fixture(file);
    ASSERT_FALSE(bytes.empty()) << file;
    std::string error;
    auto whole = Decode(bytes, &error);
    ASSERT_TRUE(whole) << file << ": " << error;
    ExpectBlocks(whole->rgba, false, std::string(file) + " whole");

    auto reader = JpegRowReader::Open(bytes, &error);
    ASSERT_TRUE(reader) << file << ": " << error;
    std::vector<uint8_t> bands(16 * 16 * 4);
    while (reader->RowsRead() < reader->Height())
      ASSERT_GT(reader->Read(bands.data() + reader->RowsRead() * 64, 3, &error), 0u) << file << ": " << error;
    ExpectBlocks(bands, true, std::string(file) + " in bands");
  }
}

}  // namespace
}  // namespace gk::image
