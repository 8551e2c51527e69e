// The waves effect on real pixels: the picture moves over time and across the waves' fronts only, the
// mask and a zero amplitude leave it as it is, and the scene capture chains effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "EffectTestSupport.h"
#include "effects/QX_WavesFX.h"
#include "platform/gfx/Device.h"
#include "scene/SceneLayout.h"

namespace gk {
namespace {

constexpr uint32_t kW = 160, kH = 90;

std::vector<uint8_t> Picture() {
  return test::WavyPicture(kW, kH, [](uint32_t) { return 0x40u; });
}

struct Waves {
  uint32_t angle = 0;
  uint32_t amplitude = 200;
  int32_t fxMode = 0;
  bool demoMask = true;  // the wave mask of the demo show; otherwise a fresh GUID with no image
};

std::unique_ptr<QX_WavesFX> MakeWaves(const Waves& w) {
  auto waves = std::make_unique<QX_WavesFX>();
  waves->Angle.SetValue(w.angle);
  waves->Amplitude.SetValue(w.amplitude);
  waves->FXMode.SetValue(w.fxMode);
  if (w.demoMask) waves->MaskId = test::WaveMaskGuid();
  return waves;
}

test::EffectShow Show(std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects, uint32_t maskArgb) {
  test::EffectShow show;
  show.picture = Picture();
  show.objects = std::move(objects);
  show.masks.push_back({test::WaveMaskGuid(), test::MaskPng(maskArgb)});
  return show;
}

// The slide with these effects (first in the list drawn last) at time t.
gfx::Pixels Frame(std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects, float t,
                  uint32_t maskArgb = 0x00FFFFFF) {
  test::ShowRunner runner(test::EffectShowBytes(Show(std::move(objects), maskArgb)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  if (!runner.Ok()) return {};
  return runner.Frame(t);
}

gfx::Pixels Frame(const Waves& w, float t, uint32_t maskArgb = 0x00FFFFFF) {
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
  objects.push_back(MakeWaves(w));
  return Frame(std::move(objects), t, maskArgb);
}

gfx::Pixels Plain() {
  return Frame(std::vector<std::unique_ptr<QX_ABObj_Constructor>>{}, 2.0f);
}

// Mean difference of one channel (0 red, 1 green, 2 blue).
double ChannelDifference(const gfx::Pixels& a, const gfx::Pixels& b, int channel) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255;
  double sum = 0;
  for (size_t i = channel; i < a.rgba.size(); i += 4) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / (a.rgba.size() / 4.0);
}

TEST(WavesRenderTest, PushesThePictureAcrossTheWaveFrontsOnly) {
  const gfx::Pixels plain = Plain();
  test::SavePng(plain, "waves_plain");
  struct Case {
    uint32_t angle;
    int moved, still;  // channels
  };
  for (const Case& c : {Case{0, 1, 0}, Case{90, 0, 1}}) {
    SCOPED_TRACE(c.angle);
    const gfx::Pixels frame = Frame(Waves{.angle = c.angle}, 2.0f);
    test::SavePng(frame, "waves_angle_" + std::to_string(c.angle));
    EXPECT_GT(ChannelDifference(frame, plain, c.moved), 4.0);
    EXPECT_LT(ChannelDifference(frame, plain, c.still), 0.5);
  }
}

TEST(WavesRenderTest, TheWavesMoveOverTime) {
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
  objects.push_back(MakeWaves(Waves{}));
  test::ShowRunner runner(test::EffectShowBytes(Show(std::move(objects), 0x00FFFFFF)), kW, kH,
                          kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  const gfx::Pixels a = runner.Frame(2.0f);
  const gfx::Pixels b = runner.Frame(2.1f);
  const gfx::Pixels c = runner.Frame(2.1f);  // no time passed: no move
  EXPECT_GT(test::MeanDifference(a, b), 1.0);
  EXPECT_LT(test::MeanDifference(b, c), 0.01);
}

// What the waves did to the picture in one channel, as a picture of its own (128: untouched), so that
// the moving wave pattern can be followed from frame to frame without the still picture under it.
gfx::Pixels Push(const gfx::Pixels& frame, const gfx::Pixels& plain, int channel) {
  gfx::Pixels push = frame;
  for (size_t i = 0; i + 3 < push.rgba.size(); i += 4) {
    const int d = int(frame.rgba[i + channel]) - int(plain.rgba[i + channel]);
    push.rgba[i] = static_cast<uint8_t>(std::clamp(128 + 4 * d, 0, 255));
  }
  return push;
}

TEST(WavesRenderTest, TheWavesTravelTowardTheirAngle) {
  const gfx::Pixels plain = Plain();
  struct Case {
    uint32_t angle;
    int channel;  // the channel the push shows in (across the travel)
    int dx, dy;   // the way the crests go on screen
  };
  for (const Case& c : {Case{0, 1, 1, 0}, Case{90, 0, 0, -1}, Case{180, 1, -1, 0}, Case{270, 0, 0, 1}}) {
    SCOPED_TRACE(c.angle);
    std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
    objects.push_back(MakeWaves(Waves{.angle = c.angle}));
    test::ShowRunner runner(test::EffectShowBytes(Show(std::move(objects), 0x00FFFFFF)), kW, kH,
                            kPictureStretch);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels a = Push(runner.Frame(2.0f), plain, c.channel);
    const gfx::Pixels b = Push(runner.Frame(2.1f), plain, c.channel);
    test::SavePng(a, "waves_push_" + std::to_string(c.angle));
    const test::Shift shift = test::MeasureShift(
        a, b, 8, [](uint32_t p) { return double(test::Red(p)); }, 8, 8, kW - 8, kH - 8);
    EXPECT_GT(shift.dx * c.dx + shift.dy * c.dy, 0) << "moved " << shift.dx << ", " << shift.dy;
    EXPECT_EQ(shift.dx * c.dy - shift.dy * c.dx, 0) << "moved " << shift.dx << ", " << shift.dy;
  }
}

// A device reset in the middle of a show whose effects have masks and read the captured scene: the reset
// succeeds (nothing keeps a render target) and the frames after it look as they did.
TEST(WavesRenderTest, AfterADeviceResetTheMaskedEffectsDrawAsBefore) {
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
  objects.push_back(MakeWaves(Waves{.angle = 0, .fxMode = 1}));
  objects.push_back(MakeWaves(Waves{.angle = 90}));
  test::ShowRunner runner(test::EffectShowBytes(Show(std::move(objects), 0x80FFFFFF)), kW, kH,
                          kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  runner.Frame(1.9f);
  const gfx::Pixels before = runner.Frame(2.0f);

  runner.Select();
  runner.Show().SuspendDeviceObjects();
  runner.device->SimulateDeviceLoss(1);
  EXPECT_EQ(runner.device->TestCooperativeLevel(), gfx::D3DERR_DEVICELOST);
  ASSERT_EQ(runner.device->TestCooperativeLevel(), gfx::D3DERR_DEVICENOTRESET);
  ASSERT_EQ(runner.device->Reset(runner.device->GetPresentParameters()), gfx::D3D_OK);
  runner.Show().ResumeDeviceObjects();

  const gfx::Pixels after = runner.Frame(2.0f);
  test::SavePng(after, "waves_after_reset");
  EXPECT_GT(ChannelDifference(after, Plain(), 1), 2.0) << "the waves still move the picture";
  EXPECT_LT(test::MeanDifference(after, before), 0.01);
}

TEST(WavesRenderTest, WhatLeavesThePictureAsItIs) {
  const gfx::Pixels plain = Plain();
  struct Case {
    const char* what;
    Waves waves;
    uint32_t mask;
  };
  const Case cases[] = {
      {"zero amplitude", Waves{.amplitude = 0}, 0x00FFFFFF},
      {"a black mask", Waves{}, 0xFF000000},
      {"a mask the resource table does not have", Waves{.demoMask = false}, 0x00FFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(test::MeanDifference(Frame(c.waves, 2.0f, c.mask), plain), 0.2);
  }
}

TEST(WavesRenderTest, AnEffectWithoutItsEffectResourceIsSkipped) {
  const gfx::Pixels plain = Plain();
  for (int32_t fxMode : {0, 1}) {
    auto waves = MakeWaves(Waves{.fxMode = fxMode});
    waves->EffectFile.key = {u"common_res.dll", 60000};
    std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
    objects.push_back(std::move(waves));
    EXPECT_LT(test::MeanDifference(Frame(std::move(objects), 2.0f), plain), 0.2) << "FXMode " << fxMode;
  }
}

// Two waves effects: the later one in the list (drawn first) moves green; the earlier one moves red and
// reads either the picture (FXMode 0) or the scene captured so far (FXMode 1).
TEST(WavesRenderTest, FxModeOneReadsTheSceneDrawnBeforeAndChainsTwoEffects) {
  const gfx::Pixels plain = Plain();
  auto pair = [](int32_t earlierMode, int32_t laterMode) {
    std::vector<std::unique_ptr<QX_ABObj_Constructor>> objects;
    objects.push_back(MakeWaves(Waves{.angle = 90, .fxMode = earlierMode}));
    objects.push_back(MakeWaves(Waves{.angle = 0, .fxMode = laterMode}));
    return Frame(std::move(objects), 2.0f);
  };
  // FXMode 0 redraws the plain picture: only the earlier effect shows.
  const gfx::Pixels overPicture = pair(0, 0);
  EXPECT_GT(ChannelDifference(overPicture, plain, 0), 4.0);
  EXPECT_LT(ChannelDifference(overPicture, plain, 1), 0.5);
  // FXMode 1 reads what the later effect drew: both show, with one or with two captures.
  for (int32_t laterMode : {0, 1}) {
    SCOPED_TRACE(laterMode);
    const gfx::Pixels chained = pair(1, laterMode);
    test::SavePng(chained, "waves_chained_" + std::to_string(laterMode));
    EXPECT_GT(ChannelDifference(chained, plain, 0), 4.0);
    EXPECT_GT(ChannelDifference(chained, plain, 1), 4.0);
  }
}

}  // namespace
}  // namespace gk
