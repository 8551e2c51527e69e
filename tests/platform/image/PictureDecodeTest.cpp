// Pictures written by another encoder decode to the pixels they hold, in every supported layout.
#include <gtest/gtest.h>

#include "PictureTestSupport.h"
#include "platform/image/Image.h"

namespace gk::image {
namespace {

using testing::Bmp;
using testing::Fixture;

struct Rgb {
  int r, g, b;
};

// The fixtures: 16 x 16, red top left, green top right, blue bottom left, white bottom right.
Rgb Expected(uint32_t x, uint32_t y) {
  if (y < 8) return x < 8 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
  return x < 8 ? Rgb{0, 0, 255} : Rgb{255, 255, 255};
}

struct FixtureCase {
  const char* file;
  int tolerance;          // JPEG's loss; the encoder's fixed palette for the 8-bit files
  bool blockCentresOnly;  // 4:2:0 chroma blurs the edges between blocks
};

class FixturePictureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixturePictureTest, DecodesToTheBlocksItHolds) {
  const auto bytes = Fixture(GetParam().file);
  ASSERT_FALSE(bytes.empty());
  std::string error;
  auto image = Decode(bytes, &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, 16u);
  ASSERT_EQ(image->height, 16u);
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(ReadSize(bytes, &w, &h));
  EXPECT_EQ(w * 100 + h, 1616u);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      if (GetParam().blockCentresOnly && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5)) continue;
      const uint8_t* p = &image->rgba[(size_t(y) * 16 + x) * 4];
      const Rgb want = Expected(x, y);
      const int tol = GetParam().tolerance;
      ASSERT_NEAR(p[0], want.r, tol) << GetParam().file << " at " << x << "," << y;
      ASSERT_NEAR(p[1], want.g, tol) << GetParam().file << " at " << x << "," << y;
      ASSERT_NEAR(p[2], want.b, tol) << GetParam().file << " at " << x << "," << y;
      ASSERT_EQ(p[3], 255) << GetParam().file << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FixturePictureTest,
    ::testing::Values(FixtureCase{"blocks.jpg", 6, false}, FixtureCase{"blocks_420.jpg", 12, true},
                      FixtureCase{"blocks.png", 0, false}, FixtureCase{"blocks_pal8.png", 4, false},
                      FixtureCase{"blocks.bmp", 0, false}, FixtureCase{"blocks_pal8.bmp", 4, false},
                      FixtureCase{"blocks_565.bmp", 0, false}, FixtureCase{"blocks_bgra.bmp", 0, false}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

// BMP layouts the fixtures above do not cover, each a 2 x 2 picture: red, green on the top row, blue,
// white below.
struct BmpCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool alpha = false;  // the picture's alpha (top-left 0x80) is kept
};

std::vector<BmpCase> BmpLayouts() {
  const std::vector<uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // BGRX
  const std::vector<uint8_t> os2Palette = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};           // BGR
  const std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};  // R G B A
  // A true-colour header whose colour count (a display hint) is far beyond the file.
  std::vector<uint8_t> hint =
      Bmp(2, 2, 24, 0, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
  testing::Put32(hint, 46, 0x00906100);
  // Rows are stored bottom first unless the height is negative.
  return {
      {"colour_count_in_true_colour_header", hint},
      {"one_bit", Bmp(2, 2, 1, 0, {0, 0, 255, 0, 255, 255, 255, 0}, {0x40, 0, 0, 0, 0x40, 0, 0, 0})},
      {"four_bits", Bmp(2, 2, 4, 0, palette, {0x23, 0, 0, 0, 0x01, 0, 0, 0})},
      {"eight_bits_top_down", Bmp(2, -2, 8, 0, palette, {0, 1, 0, 0, 2, 3, 0, 0})},
      {"os2_header", Bmp(2, 2, 8, 0, os2Palette, {2, 3, 0, 0, 0, 1, 0, 0}, true)},
      {"bit_fields_with_alpha",
       Bmp(2, 2, 32, 6, masks, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 0x80, 0, 255, 0, 255}), true},
  };
}

TEST(BmpLayoutTest, EveryLayoutGivesTheSamePixels) {
  for (const auto& c : BmpLayouts()) {
    std::string error;
    auto image = Decode(c.bytes, &error);
    ASSERT_TRUE(image) << c.name << ": " << error;
    ASSERT_EQ(image->width, 2u) << c.name;
    ASSERT_EQ(image->height, 2u) << c.name;
    if (std::string(c.name) == "one_bit") {
      // Two colours only: red where the bit is 0, white where it is 1, top row "0 1", bottom row "0 1".
      EXPECT_EQ(std::vector<uint8_t>(image->rgba.begin(), image->rgba.begin() + 8),
                (std::vector<uint8_t>{255, 0, 0, 255, 255, 255, 255, 255}));
      continue;
    }
    const std::vector<uint8_t> want = {
        255, 0, 0, uint8_t(c.alpha ? 0x80 : 255), 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(image->rgba, want) << c.name;
  }
}

TEST(OtherFormatsTest, AreRefusedWithAReason) {
  // A 1 x 1 GIF and a 1 x 1 TGA: both well formed, neither a format a show may carry.
  const std::vector<uint8_t> gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                    0,   0xFF, 0,   0,   0,   0,   0, ',',  0,    0, 0,    0,
                                    1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, ';'};
  const std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0, 0, 255};
  for (const auto& bytes : {gif, tga}) {
    std::string error;
    EXPECT_FALSE(Decode(bytes, &error));
    EXPECT_EQ(error, "not a JPEG, PNG or BMP picture");
  }
}

}  // namespace
}  // namespace gk::image
