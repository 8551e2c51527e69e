// A waterfall that stores more bands than a frame sets up: the show plays with the first 256, says so
// once, and keeps the stored count.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EffectTestSupport.h"
#include "effects/QX_WaterfallFX.h"
#include "scene/SceneLayout.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

// The stored count is the largest uint32_t, 4294967295. The test only checks that the captured
// error text contains the report with the object's name, its class, the stored count and the limit
// of 256, and that the last frame still has the screen size.
TEST(EffectLimits, AWaterfallOfFourBillionBandsPlaysWith256) {
  constexpr uint32_t kW = 160, kH = 90;
  auto fall = std::make_unique<QX_WaterfallFX>();
  fall->name = u"endless bands";
  fall->BandCount.SetValue(4294967295u);
  fall->NoiseAmplitude.SetValue(150);
  fall->Threshold.SetValue(300);
  fall->Angle.SetValue(270);
  fall->BrushQuad.corners[0].value = {10, 80, 0};
  fall->BrushQuad.corners[1].value = {10, 10, 0};
  fall->BrushQuad.corners[2].value = {150, 80, 0};
  fall->BrushQuad.corners[3].value = {150, 10, 0};
  test::EffectShow show;
  // Each column is dark on the left half and bright on the right half of the 160-pixel width. For
  // example, x = 79 gives 0x20 and x = 80 gives 0xF0.
  show.picture = test::WavyPicture(kW, kH, [](uint32_t x) { return x < kW / 2 ? 0x20u : 0xF0u; });
  show.masks.push_back({fall->MaskId, test::MaskPng(0x00FFFFFF)});
  show.objects.push_back(std::move(fall));
  // Capture begins before the runner is built. The captured text therefore covers reading the show
  // as well as all six frames, wherever the limit report is written.
  testing::internal::CaptureStderr();
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  gfx::Pixels frame;
  // Frames are drawn at 0, 0.1, … 0.5 s. Only the last one is kept for the size checks.
  for (int i = 0; i < 6; ++i) frame = runner.Frame(i * 0.1f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("object \"endless bands\" (QX_WaterfallFX): BandCount 4294967295 is above the limit of 256"),
      std::string::npos)
      << err;
  EXPECT_EQ(frame.width, kW);
  EXPECT_EQ(frame.height, kH);
}

}  // namespace
}  // namespace gk
