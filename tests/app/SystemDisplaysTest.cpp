/*
 * Tests how SDL's display list becomes the saver's monitors and adapters: DescribeDisplays pairs
 * each DisplayInfo with one monitor and one adapter record, AdapterGuidFromName derives an adapter
 * identifier from the driver's name, and D3DFormatFromSdl maps SDL pixel formats to Direct3D
 * format numbers. The last test reads real displays through SDL's dummy video driver and passes
 * them to DescribeDisplays.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/SystemDisplays.h"

namespace gk {
namespace {

TEST(SystemDisplays, EachDisplayIsAMonitorWithItsOwnAdapter) {
  DisplayInfo left;
  left.index = 0;
  left.name = "DUMMY0";
  left.width = 1920;
  left.height = 1080;
  left.desktopMode = {1920, 1080, 60, SDL_PIXELFORMAT_RGB888};
  left.modes = {{1920, 1080, 60, SDL_PIXELFORMAT_RGB888}, {1024, 768, 60, SDL_PIXELFORMAT_INDEX8}};
  DisplayInfo right = left;
  right.index = 1;
  right.name = "DUMMY1";
  right.x = 1920;
  right.width = 1024;
  right.height = 768;
  right.desktopMode = {1024, 768, 0, SDL_PIXELFORMAT_UNKNOWN};

  // Both displays share the one driver name, so both adapters get the same identifier and adapter
  // name.
  SystemDisplays s = DescribeDisplays({left, right}, "llvmpipe");
  ASSERT_EQ(s.monitors.size(), 2u);
  ASSERT_EQ(s.adapters.size(), 2u);
  // The rectangle holds edges, not a size: left 1920 plus width 1024 gives the right edge 2944,
  // and top 0 plus height 768 gives the bottom.
  EXPECT_EQ(s.monitors[1].desktopRect, (ScreenRect{1920, 0, 2944, 768}));
  EXPECT_EQ(s.monitors[1].monitorName, "DUMMY1");
  EXPECT_EQ(s.monitors[0].adapterName, "llvmpipe");
  EXPECT_NE(s.monitors[0].monitorHandle, s.monitors[1].monitorHandle);
  EXPECT_EQ(s.adapters[1].monitorHandle, s.monitors[1].monitorHandle);
  EXPECT_EQ(s.adapters[0].desktopMode.format, DisplayFormat::X8R8G8B8);
  EXPECT_EQ(s.adapters[1].desktopMode.format, DisplayFormat::X8R8G8B8);  // unknown counts as X8R8G8B8
  ASSERT_EQ(s.adapters[0].modes.size(), 1u);                             // the palette mode has no equivalent
  EXPECT_EQ(s.adapters[0].deviceIdentifier, s.adapters[1].deviceIdentifier);
  EXPECT_NE(AdapterGuidFromName("llvmpipe"), AdapterGuidFromName("Mesa Intel(R) UHD Graphics"));
}

// AdapterGuidFromName must ignore the version details in a trailing parenthesized group and
// trailing spaces, so saved per-adapter settings still match after an upgrade.
TEST(SystemDisplays, AdapterIdSurvivesADriverUpgrade) {
  struct Case {
    const char* before;
    const char* after;
  };
  // The same device under two driver versions: one identifier.
  for (const Case& c :
       {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe (LLVM 19.1.7, 256 bits)"},
        Case{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
             "AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 19.1.7, DRM 3.61, 6.12.9-amd64)"},
        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Mesa Intel(R) UHD Graphics 620 (KBL GT2) "}}) {
    EXPECT_EQ(AdapterGuidFromName(c.before), AdapterGuidFromName(c.after)) << c.before;
  }
  // Only the final group goes: "(R)" inside the name stays, " (KBL GT2)" is dropped.
  EXPECT_EQ(AdapterIdentityName("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"),
            "Mesa Intel(R) UHD Graphics 620");
  EXPECT_EQ(AdapterIdentityName("NVIDIA GeForce GTX 1080/PCIe/SSE2"), "NVIDIA GeForce GTX 1080/PCIe/SSE2");
  // A name that is nothing but a group, or unbalanced, is kept as it stands.
  EXPECT_EQ(AdapterIdentityName("(unknown)"), "(unknown)");
  EXPECT_EQ(AdapterIdentityName("odd name)"), "odd name)");
  // Different devices stay apart.
  EXPECT_NE(AdapterGuidFromName("llvmpipe (LLVM 15.0.6, 256 bits)"), AdapterGuidFromName("softpipe"));
}

// Twelve default records go in; only the first nine become monitors.
TEST(SystemDisplays, NoMoreThanNineMonitors) {
  std::vector<DisplayInfo> many(12);
  EXPECT_EQ(DescribeDisplays(many, "x").monitors.size(), 9u);
}

TEST(SystemDisplays, SdlFormatsMapToDirect3DNumbers) {
  struct Case {
    std::uint32_t sdl;
    std::uint32_t d3d;
  };
  // RGB888 and BGR888 both give 22; formats with no Direct3D equivalent, such as INDEX8 or
  // ARGB2101010, give 0.
  const Case cases[] = {
      {SDL_PIXELFORMAT_RGB888, 22},   {SDL_PIXELFORMAT_BGR888, 22},     {SDL_PIXELFORMAT_ARGB8888, 21},
      {SDL_PIXELFORMAT_RGB565, 23},   {SDL_PIXELFORMAT_RGB555, 24},     {SDL_PIXELFORMAT_ARGB1555, 25},
      {SDL_PIXELFORMAT_ARGB4444, 26}, {SDL_PIXELFORMAT_RGB444, 30},     {SDL_PIXELFORMAT_INDEX8, 0},
      {SDL_PIXELFORMAT_UNKNOWN, 0},   {SDL_PIXELFORMAT_ARGB2101010, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(D3DFormatFromSdl(c.sdl), c.d3d) << SDL_GetPixelFormatName(c.sdl);
}

TEST(DisplayEnumeration, ReadsTheDisplaysOfSdlsDummyDriver) {
  // The hint must be set before the subsystem starts for SDL to pick the dummy driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  std::vector<DisplayInfo> displays = EnumerateDisplays();
  std::string driver = VideoDriverName();
  // Video is shut down before any ASSERT can end the test early, so a failure never leaves the
  // subsystem running.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(driver, "dummy");
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_GT(displays[0].width, 0);
  EXPECT_EQ(displays[0].desktopMode.width, displays[0].width);
  SystemDisplays s = DescribeDisplays(displays, driver);
  ASSERT_EQ(s.monitors.size(), 1u);
  EXPECT_EQ(s.monitors[0].desktopRect.Width(), displays[0].width);
}

}  // namespace
}  // namespace gk
