// The player's per-display scene units: loading picture, document load, show, several displays in
// step, a document that cannot be loaded, and a device reset during the show.
#include <gtest/gtest.h>

#include "platform/gfx/Device.h"
#include "platform/resources/ResourceLookup.h"
#include "player/ScenePlayer.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

// Slide colours in show order; tests compare a drawn pixel with the entry of the slide they expect
// on screen.
constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF};

// Three single-colour slides with fade-in 0, show 2 and fade-out 0, in ColourShow's argument
// order; the reset test's times treat each slide as lasting 2 seconds.
std::vector<uint8_t> ThreeSlides() {
  return test::ColourShow({kColours[0], kColours[1], kColours[2]}, 0, 2, 0);
}

// The first RenderScene only draws the loading picture, the second loads the document while that
// picture stays, and only the third shows the first slide.
TEST(SceneUnitTest, LoadingPictureThenLoadThenShow) {
  const auto bytes = ThreeSlides();
  auto device = test::MakeDevice(120, 90);
  ASSERT_TRUE(device);
  ScenePlayer player([&bytes] { return bytes; });
  SceneUnit& unit = player.AddDisplay(*device);

  EXPECT_EQ(unit.RenderScene(0), SceneUnit::Step::Splash);
  EXPECT_TRUE(unit.SplashShown());
  EXPECT_FALSE(unit.Loaded());
  EXPECT_EQ(unit.Slideshow(), nullptr);
  const gfx::Pixels splash = device->ReadBackBuffer();
  test::SavePng(splash, "unit_splash");
  // The loading picture is a centred square two thirds of the height high, on black.
  EXPECT_TRUE(test::Near(splash.At(2, 2), 0x000000, 0));
  EXPECT_TRUE(test::Near(splash.At(117, 87), 0x000000, 0));
  // Without a loading picture resource the centre is black as well; with one, the centre is not
  // checked.
  if (!resources::FindExecutableResource("DDS", 5)) {
    EXPECT_TRUE(test::Near(splash.At(60, 45), 0x000000, 0)) << "no loading picture: black";
  }

  EXPECT_EQ(unit.RenderScene(1 / 30.0f), SceneUnit::Step::Load);
  EXPECT_TRUE(unit.Loaded());
  ASSERT_NE(unit.Slideshow(), nullptr);
  EXPECT_EQ(unit.Context().resources, unit.Resources().get());
  EXPECT_EQ(QX_DocResManager::Current(), nullptr) << "the unit's context is current only while it works";
  EXPECT_EQ(device->ReadBackBuffer().rgba, splash.rgba) << "the loading picture stays while loading";

  EXPECT_EQ(unit.RenderScene(2 / 30.0f), SceneUnit::Step::Show);
  EXPECT_TRUE(test::Near(device->ReadBackBuffer().At(60, 45), kColours[0], 2));
}

// Each display has its own resources, yet both units advance on the same times. At every quarter
// second up to 8 s, their centre pixels match and both are on the same slide.
TEST(SceneUnitTest, TwoDisplaysOfDifferentSizesPlayInStep) {
  const auto bytes = ThreeSlides();
  auto wide = test::MakeDevice(160, 90);
  auto tall = test::MakeDevice(90, 160);
  ASSERT_TRUE(wide && tall);
  ScenePlayer player([&bytes] { return bytes; });
  player.AddDisplay(*wide);
  player.AddDisplay(*tall);
  player.RenderFrame(0);  // both loading pictures
  player.RenderFrame(0);  // both loads
  ASSERT_EQ(player.Error(), "");
  EXPECT_NE(player.Units()[0]->Resources(), player.Units()[1]->Resources());
  for (int frame = 0; frame <= 8 * 4; ++frame) {
    const float t = frame * 0.25f;
    player.RenderFrame(t);
    const uint32_t a = wide->ReadBackBuffer().At(80, 45), b = tall->ReadBackBuffer().At(45, 80);
    // The top byte is masked off, so only the colour bits are compared.
    EXPECT_EQ(a & 0xFFFFFF, b & 0xFFFFFF) << "t = " << t;
    EXPECT_EQ(player.Units()[0]->Slideshow()->CurrentIndex(), player.Units()[1]->Slideshow()->CurrentIndex());
    if (frame == 10) {
      test::SavePng(wide->ReadBackBuffer(), "unit_wide");
      test::SavePng(tall->ReadBackBuffer(), "unit_tall");
    }
  }
}

TEST(SceneUnitTest, UnreadableDocumentFailsWithTheMediaErrorAndDrawsBlack) {
  // Three documents that cannot load: an empty one, four arbitrary bytes, and the colour show cut
  // to half its length.
  const std::vector<std::vector<uint8_t>> documents = {{}, {0xFF, 0xFE, 0xFF, 0x40}, [] {
                                                         auto b = ThreeSlides();
                                                         b.resize(b.size() / 2);
                                                         return b;
                                                       }()};
  for (const auto& bytes : documents) {
    auto device = test::MakeDevice(64, 48);
    ASSERT_TRUE(device);
    ScenePlayer player([&bytes] { return bytes; });
    SceneUnit& unit = player.AddDisplay(*device);
    // Four frames take each unit through the loading picture and the load attempt before the
    // checks.
    for (int frame = 0; frame < 4; ++frame) player.RenderFrame(frame / 30.0f);
    EXPECT_TRUE(unit.Failed());
    EXPECT_EQ(unit.Error().rfind("Could not load required media.", 0), 0u) << unit.Error();
    // The error starts with the fixed prefix, and the size check needs at least one character
    // after the prefix and its trailing space.
    EXPECT_GT(unit.Error().size(), std::string("Could not load required media. ").size())
        << "a reason follows";
    EXPECT_TRUE(test::Near(device->ReadBackBuffer().At(32, 24), 0x000000, 0));
  }
}

TEST(SceneUnitTest, ShowGoesOnAfterADeviceReset) {
  const auto bytes = ThreeSlides();
  auto device = test::MakeDevice(96, 54);
  ASSERT_TRUE(device);
  ScenePlayer player([&bytes] { return bytes; });
  SceneUnit& unit = player.AddDisplay(*device);
  // The first two frames draw the loading picture and load. Show time starts at the first show
  // frame, 2.5, so 4.75 is 2.25 s in, past slide 0's 2 seconds.
  player.RenderFrame(0);
  player.RenderFrame(0);
  player.RenderFrame(2.5f);  // the first show frame: slide 0 from now
  player.RenderFrame(2.75f);
  player.RenderFrame(4.75f);  // slide 1
  ASSERT_EQ(unit.Slideshow()->CurrentIndex(), 1u);

  // Resources are released before the loss is simulated and restored only after Reset succeeds;
  // the assertions check that the device reports a lost state it can reset from.
  player.ReleaseDeviceResources();
  device->SimulateDeviceLoss(1);
  EXPECT_NE(device->TestCooperativeLevel(), gfx::D3D_OK);
  ASSERT_EQ(device->TestCooperativeLevel(), gfx::D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(device->GetPresentParameters()), gfx::D3D_OK);
  player.RestoreDeviceResources();

  // At 5.0 the show is 2.5 s in, still slide 1; at 7.0 it is 4.5 s in, slide 2, so the show's
  // timeline carried across the reset.
  player.RenderFrame(5.0f);
  EXPECT_EQ(unit.Slideshow()->CurrentIndex(), 1u) << "a reset does not restart the show";
  EXPECT_TRUE(test::Near(device->ReadBackBuffer().At(48, 27), kColours[1], 2));
  player.RenderFrame(7.0f);
  EXPECT_TRUE(test::Near(device->ReadBackBuffer().At(48, 27), kColours[2], 2));
}

}  // namespace
}  // namespace gk
