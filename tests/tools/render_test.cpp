// glimmerkit-tool render: frames of a show as files, deterministic, with the loading frames first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image/Image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

using ToolRun = gk::test::ToolResult;
using gk::test::RunTool;

// Removes whatever already sits at the path, whether a file or a folder, and creates its parent.
// The path then serves either as a frame folder or as a single output file.
std::string Out(const std::string& name) {
  const fs::path p = fs::path(GK_TEST_OUTPUT) / "render" / name;
  fs::remove_all(p);
  fs::create_directories(p.parent_path());
  return p.string();
}

// The built-in demo show, and the three-slide show whose slide timing the start-time test knows.
std::string Demo() {
  // This is the built-in demo's own file, which render --demo must reproduce exactly.
  return std::string(GK_TEST_FIXTURES) + "/../../assets/shows/demo/demo.show";
}
std::string ThreeSlides() {
  // This is the three-slide show, with 1 s fade in, 4 s show and 1 s fade out per slide.
  return std::string(GK_TEST_FIXTURES) + "/../../assets/demo/demo.show";
}

// Packs a pixel's red, green and blue as 0xRRGGBB and ignores alpha. The index is (y * width + x)
// * 4, computed in size_t to keep large images from overflowing.
uint32_t Pixel(const gk::image::Image& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.rgba[(size_t{y} * img.width + x) * 4];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

TEST(RenderCommandTest, FramesStartWithTheLoadingPictureAndAreRepeatable) {
  const std::string a = Out("demo_a"), b = Out("demo_b");
  // With a folder as --out, frames are written as frame_000000.png onwards.
  ASSERT_EQ(RunTool("render --demo --size 160x90 --fps 10 --frames 8 --out " + a).status, 0);
  ASSERT_EQ(RunTool("render " + Demo() + " --size 160x90 --fps 10 --frames 8 --out " + b).status, 0);
  for (int i = 0; i < 8; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", i);
    auto fa = gk::image::Load((fs::path(a) / name).string());
    auto fb = gk::image::Load((fs::path(b) / name).string());
    ASSERT_TRUE(fa && fb) << name;
    EXPECT_EQ(fa->width, 160u);
    EXPECT_EQ(fa->height, 90u);
    EXPECT_EQ(fa->rgba, fb->rgba) << name << ": the built-in demo and its file give the same frames";
    // Frames 0 and 1 may still be loading. From frame 2, 0.2 s in at 10 fps, the pixel at (80, 20)
    // must show the show.
    if (i >= 2) {
      EXPECT_NE(Pixel(*fa, 80, 20), 0u) << name << ": the show is not black";
    }
  }
  auto first = gk::image::Load((fs::path(a) / "frame_000000.png").string());
  // Pixel (2, 2) of the first frame lies outside the loading picture and must be black.
  EXPECT_EQ(Pixel(*first, 2, 2), 0u) << "the loading frame is black around the loading picture";
  // --frames 8 writes exactly frames 0 to 7.
  EXPECT_FALSE(fs::exists(fs::path(a) / "frame_000008.png"));
}

TEST(RenderCommandTest, OnePngAtAStartTimeShowsTheRightSlide) {
  // Three slides of 1 + 4 + 1 s. At 8 s the second slide (the sea) is fully shown.
  const std::string png = Out("three_8s.png");
  // Without --frames, --start 8 writes one picture at 8 s. The second slide runs from 6 s to 12 s
  // and is fully shown from 7 s to 11 s.
  ToolRun run = RunTool("render " + ThreeSlides() + " --size 320x180 --start 8 --out " + png);
  ASSERT_EQ(run.status, 0) << run.err;
  auto img = gk::image::Load(png);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 320u);
  // (160, 150) is near the bottom centre, where blue must exceed red.
  const uint32_t c = Pixel(*img, 160, 150);
  EXPECT_GT(c & 0xFF, (c >> 16) & 0xFF) << std::hex << c << ": the sea is blue, not the sunset";
}

TEST(RenderCommandTest, ErrorsAreOneLineWithExitCodes) {
  const std::string bad = Out("bad.show");
  std::ofstream(bad, std::ios::binary) << "not a show at all";
  struct Case {
    std::string args;
    int status;
  };
  // Unreadable or missing shows exit 1. A missing --out, a zero size, a negative fps and an
  // unknown picture position exit 2.
  const Case cases[] = {
      {"render " + bad + " --out " + Out("x.png"), 1},
      {"render /nonexistent.show --out " + Out("y.png"), 1},
      {"render --demo", 2},
      {"render --demo --size 0x10 --out " + Out("z.png"), 2},
      {"render --demo --fps -1 --out " + Out("z.png"), 2},
      {"render --demo --picture-position sideways --out " + Out("z.png"), 2},
  };
  for (const auto& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    EXPECT_FALSE(run.err.empty()) << c.args;
  }
  EXPECT_EQ(RunTool("render --help").status, 0);
}

TEST(RenderCommandTest, VideoWithoutFfmpegSaysSo) {
  // With PATH pointing nowhere, no ffmpeg can be found, and an .mp4 output must then fail with
  // status 1 and name ffmpeg.
  ToolRun run = RunTool("render --demo --size 64x36 --frames 2 --out " + Out("v.mp4"), "PATH=/nonexistent");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ffmpeg"), std::string::npos) << run.err;
}

TEST(PlayCommandTest, BadShowsAndUsageFailBeforeAnyWindow) {
  const std::string bad = Out("bad_play.show");
  std::ofstream(bad, std::ios::binary) << "not a show";
  struct Case {
    std::string args;
    int status;
  };
  // Giving no show, or --demo together with a file, exits 2. A missing or unreadable show exits 1,
  // all with SDL's dummy video driver so no real window is needed.
  for (const Case& c : {Case{"play", 2}, Case{"play --demo " + bad, 2}, Case{"play /nonexistent.show", 1},
                        Case{"play " + bad, 1}}) {
    ToolRun run = RunTool(c.args, "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    EXPECT_FALSE(run.err.empty()) << c.args;
  }
  EXPECT_EQ(RunTool("play --help").status, 0);
}

}  // namespace
