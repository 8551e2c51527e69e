// Image decoding and PNG output.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>

#include "platform/image/Image.h"

namespace gk::image {
namespace {

// A 3 x 2 image: red, green, blue on the top row, white, black, half-transparent grey below.
Image Sample() {
  // Six pixels of four bytes each make 24 bytes in RGBA order, rows top first; the decode test
  // compares every one of them (or every non-alpha one) with what comes back.
  return {3, 2, {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                 255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128}};
}

// Builds the encoded file for one format: BMP and JPEG through stb_image_write's callback writers,
// PNG through EncodePng; an unrecognised name returns an empty vector, which the test's
// ASSERT_FALSE reports.
std::vector<uint8_t> Encode(const char* format, const Image& image) {
  std::vector<uint8_t> out;
  // The writers may call the sink several times, so each chunk is appended to the vector passed as
  // context (here &out) and the file ends up whole.
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  const int w = int(image.width), h = int(image.height);
  // 4 components hands the writers the RGBA bytes as they are; for JPEG, 100 is the top of stb's
  // quality range.
  if (std::string(format) == "bmp") stbi_write_bmp_to_func(sink, &out, w, h, 4, image.rgba.data());
  if (std::string(format) == "jpg") stbi_write_jpg_to_func(sink, &out, w, h, 4, image.rgba.data(), 100);
  if (std::string(format) == "png") out = EncodePng(image);
  return out;
}

struct FormatCase {
  const char* format;
  // The largest difference EXPECT_NEAR allows per byte.
  int tolerance;  // lossy formats
  // When false, the alpha bytes are not compared.
  bool keepsAlpha;
};

class DecodeTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeTest, GivesTheImageSizeAndPixelsTopRowFirst) {
  const Image source = Sample();
  const auto bytes = Encode(GetParam().format, source);
  ASSERT_FALSE(bytes.empty());
  std::string error;
  auto decoded = Decode(bytes, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->height, 2u);
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(ReadSize(bytes, &w, &h));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  ASSERT_EQ(decoded->rgba.size(), source.rgba.size());
  for (size_t i = 0; i < source.rgba.size(); ++i) {
    // i % 4 == 3 selects each pixel's alpha byte: 3, 7, 11, 15, 19 and 23.
    if (i % 4 == 3 && !GetParam().keepsAlpha) continue;
    EXPECT_NEAR(decoded->rgba[i], source.rgba[i], GetParam().tolerance) << GetParam().format << " byte " << i;
  }
}

// The name generator makes the format the test suffix, e.g.
// Formats/DecodeTest.GivesTheImageSizeAndPixelsTopRowFirst/jpg.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
                         ::testing::Values(FormatCase{"png", 0, true}, FormatCase{"bmp", 0, true},
                                           FormatCase{"jpg", 80, false}),
                         [](const auto& info) { return std::string(info.param.format); });

TEST(DecodeFailureTest, UndecodableBytesGiveNothingAndAReason) {
  const auto png = EncodePng(Sample());
  // Empty input, plain text, the first four bytes of a PNG signature, and a real PNG missing its
  // last 20 bytes: each must fail and leave a non-empty reason.
  const std::vector<std::vector<uint8_t>> bad = {{},
                                                 {'h', 'e', 'l', 'l', 'o'},
                                                 {0x89, 'P', 'N', 'G'},
                                                 std::vector<uint8_t>(png.begin(), png.end() - 20)};
  for (const auto& bytes : bad) {
    std::string error;
    EXPECT_FALSE(Decode(bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(WritePngTest, WritesAFileThatReadsBackTheSame) {
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  const std::string path = std::string(GK_TEST_OUTPUT) + "/image_round_trip.png";
  ASSERT_TRUE(WritePng(path, Sample()));
  // A successful write may leave no path + ".tmp" file behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto loaded = Load(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->rgba, Sample().rgba);
  // Both an image with no pixels and a path inside a folder that does not exist must make WritePng
  // return false.
  EXPECT_FALSE(WritePng(path, Image{}));  // nothing to write
  EXPECT_FALSE(WritePng("/nonexistent/folder/x.png", Sample()));
}

}  // namespace
}  // namespace gk::image
