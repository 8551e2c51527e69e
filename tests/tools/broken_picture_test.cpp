// A show whose slide picture is hostile (a header claiming 65535 x 65535 pixels) plays on: the picture is
// left out with one line saying why, and the slide draws as for a missing picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/image/Image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using gk::test::RunTool;

// Builds a PNG whose IHDR claims 65535 x 65535 pixels, starting from the blocks.png fixture. In
// the PNG layout the IHDR type sits at offset 12, its width at 16 and its height at 20, each
// big-endian. The chunk CRC covers the 4 type bytes plus the 13 data bytes, which is 17 bytes from
// offset 12. The CRC is then stored at offset 29, so the decoder gets past the checksum and
// refuses only on the size.
std::vector<uint8_t> HugePng() {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/pictures/blocks.png", std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Writes 00 00 FF FF into each field, which is 65535 big-endian.
  for (size_t at : {16u, 20u}) b[at] = 0, b[at + 1] = 0, b[at + 2] = 0xFF, b[at + 3] = 0xFF;
  const uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
  // Stores the CRC most significant byte first: i = 0 takes bits 24..31 and i = 3 takes bits 0..7.
  for (int i = 0; i < 4; ++i) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return b;
}

TEST(BrokenPictureShowTest, TheShowGoesOnWithoutThePictureAndSaysWhy) {
  const fs::path dir = fs::path(GK_TEST_OUTPUT) / "broken_picture";
  // Clearing the folder first keeps a frame.png from an earlier run from passing the pixel check.
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    const auto png = HugePng();
    // The temporary stream is closed at the end of this statement, so huge.png is complete before
    // compile reads the show.
    std::ofstream(dir / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
  }
  // The classic show's slide, without objects, showing the hostile picture.
  std::ifstream demoFile(std::string(GK_TEST_FIXTURES) + "/../../assets/shows/classic/classic.json");
  nlohmann::json show = nlohmann::json::parse(demoFile);
  nlohmann::json slide = show["slideshow"]["Slides"][0];
  slide["Objects"] = nlohmann::json::array();
  slide["FadeIn"] = 0;
  // This name and stamp must equal the key of the image resource below, so the picture is found
  // and then fails to decode rather than being reported as missing.
  slide["Scene"]["Picture"] = {{"name", "C:\\pics\\huge.png"}, {"stamp", 1}};
  show["slideshow"]["Slides"] = nlohmann::json::array({slide});
  show["slideshow"]["AudioFiles"] = nlohmann::json::array();
  for (const char* list : {"frameTimes", "otherData", "guidImages"})
    show["resources"][list] = nlohmann::json::array();
  // The record's file names the huge.png written into the same folder as show.json.
  show["resources"]["images"] = nlohmann::json::array(
      {{{"key", {{"name", "C:\\pics\\huge.png"}, {"stamp", 1}}},
        {"records", {{{"id", 0}, {"module", ""}, {"path", "C:\\pics\\huge.png"}, {"file", "huge.png"}}}}}});
  std::ofstream(dir / "show.json") << show.dump(1);

  const std::string json = (dir / "show.json").string(), doc = (dir / "show.show").string();
  const std::string frame = (dir / "frame.png").string();
  ASSERT_EQ(RunTool("compile " + json + " -o " + doc).status, 0);
  const auto run = RunTool("render " + doc + " --size 64x36 --fps 10 --frames 6 --out " + frame);
  EXPECT_EQ(run.status, 0) << run.err;
  // The message must carry the decoder's reason, including both the claimed size and the
  // 16384-pixel limit.
  EXPECT_NE(run.err.find(
                "picture not shown: PNG: the picture is 65535 x 65535 pixels, more than 16384 pixels a side"),
            std::string::npos)
      << run.err;
  auto image = gk::image::Load(frame);
  ASSERT_TRUE(image);
  // Only red, green and blue are checked, so alpha may be anything; every pixel must be black.
  for (size_t i = 0; i < image->rgba.size(); i += 4)
    ASSERT_EQ(image->rgba[i] | image->rgba[i + 1] | image->rgba[i + 2], 0)
        << "pixel " << i / 4 << " is not black";
}

}  // namespace
