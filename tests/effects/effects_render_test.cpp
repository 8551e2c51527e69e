// The other screen effects and the underwater scene on real pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "effects/FakeUndervater.h"
#include "effects/QX_BackgroundCopy.h"
#include "effects/QX_PatternBrush.h"
#include "effects/QX_UnderwaterFX.h"
#include "effects/QX_WaterFX.h"
#include "effects/QX_WaterfallFX.h"
#include "platform/image/Image.h"
#include "scene/SceneLayout.h"

namespace gk {
namespace {

constexpr uint32_t kW = 160, kH = 90;

// Bright blue on the right half, for the waterfall.
std::vector<uint8_t> Picture() {
  return test::WavyPicture(kW, kH, [](uint32_t x) { return x < kW / 2 ? 0x20u : 0xF0u; });
}

const ResourceKey kPatternKey{u"C:\\patterns\\checker.png", 77};

using Objects = std::vector<std::unique_ptr<QX_ABObj_Constructor>>;

template <class... T>
Objects List(std::unique_ptr<T>... objects) {
  Objects list;
  (list.push_back(std::move(objects)), ...);
  return list;
}

test::EffectShow MakeShow(Objects objects) {
  test::EffectShow show;
  show.picture = Picture();
  // Every effect's mask as the authoring tool files an unpainted one.
  static const std::vector<uint8_t> mask = test::MaskPng(0x00FFFFFF);
  for (const auto& object : objects)
    if (auto* effect = dynamic_cast<QX_FX_Constructor*>(object.get())) show.masks.push_back({effect->MaskId, mask});
  show.objects = std::move(objects);
  // 16 × 8 pattern: opaque white on its left half, clear on its right half.
  image::Image pattern{16, 8, std::vector<uint8_t>(16 * 8 * 4, 0)};
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      for (int c = 0; c < 4; ++c) pattern.rgba[(y * 16 + x) * 4 + c] = 0xFF;
  show.images.push_back({kPatternKey, image::EncodePng(pattern)});
  return show;
}

// Frames at 0.1 s steps up to t, the last one returned.
gfx::Pixels RunShow(test::EffectShow show, float t) {
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  if (!runner.Ok()) return {};
  gfx::Pixels frame;
  for (int i = 0; i * 0.1f <= t + 1e-4f; ++i) frame = runner.Frame(i * 0.1f);
  return frame;
}

// A waterfall falling down the screen over the brush quad (left, top) to (right, bottom), in picture
// pixels, with bright parts streaming.
std::unique_ptr<QX_WaterfallFX> Waterfall(uint32_t bands, uint32_t noise, float left, float top, float right,
                                          float bottom) {
  auto fall = std::make_unique<QX_WaterfallFX>();
  fall->BandCount.SetValue(bands);
  fall->NoiseAmplitude.SetValue(noise);
  fall->Distance.SetValue(20);
  fall->Threshold.SetValue(300);
  fall->Angle.SetValue(270);
  fall->Speed.SetValue(50);
  fall->BrushQuad.corners[0].value = {left, bottom, 0};
  fall->BrushQuad.corners[1].value = {left, top, 0};
  fall->BrushQuad.corners[2].value = {right, bottom, 0};
  fall->BrushQuad.corners[3].value = {right, top, 0};
  return fall;
}

gfx::Pixels Plain() { return RunShow(MakeShow({}), 0.5f); }

TEST(EffectsRenderTest, EachEffectChangesThePictureAndNothingWhenItsStrengthIsZero) {
  const gfx::Pixels plain = Plain();
  test::SavePng(plain, "effects_plain");
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QX_FX_Constructor>(bool on)> make;
  };
  const Case cases[] = {
      {"underwater",
       [](bool on) {
         auto e = std::make_unique<QX_UnderwaterFX>();
         e->Amplitude.SetValue(on ? 400 : 0);
         return e;
       }},
      {"water",
       [](bool on) {
         auto e = std::make_unique<QX_WaterFX>();
         e->Ripple.SetValue(on ? 200 : 0);
         e->BumpScale.SetValue(on ? 40 : 0);
         return e;
       }},
      {"background_copy",
       [](bool on) {
         auto e = std::make_unique<QX_BackgroundCopy>();
         e->Region.centreX.value = on ? 20 : 0;
         return e;
       }},
      {"pattern",
       [](bool on) {
         auto e = std::make_unique<QX_PatternBrush>();
         e->Pattern.key = kPatternKey;
         e->PatternScale.SetValue(on ? 100 : 0);
         if (!on) e->Pattern.key = {u"C:\\patterns\\missing.png", 1};
         return e;
       }},
      {"waterfall", [](bool on) { return Waterfall(on ? 4 : 0, on ? 100 : 0, 20, 10, 140, 80); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gfx::Pixels on = RunShow(MakeShow(List(c.make(true))), 0.5f);
    test::SavePng(on, std::string("effect_") + c.name);
    EXPECT_GT(test::MeanDifference(on, plain), 0.5);
    EXPECT_LT(test::MeanDifference(RunShow(MakeShow(List(c.make(false))), 0.5f), plain), 0.2);
  }
}

TEST(EffectsRenderTest, BackgroundCopyShiftsByTheRegionAndMirrorsAWholePicture) {
  const gfx::Pixels plain = Plain();
  auto copy = std::make_unique<QX_BackgroundCopy>();
  copy->Region.centreX.value = 20;
  const gfx::Pixels shifted = RunShow(MakeShow(List(std::move(copy))), 0.2f);
  for (uint32_t x : {10u, 50u, 100u})
    EXPECT_TRUE(test::Near(shifted.At(x, 40), plain.At(x + 20, 40) & 0xFFFFFF, 2)) << x;
  copy = std::make_unique<QX_BackgroundCopy>();
  copy->ShiftXOne.SetValue(1);
  const gfx::Pixels mirrored = RunShow(MakeShow(List(std::move(copy))), 0.2f);
  test::SavePng(mirrored, "background_copy_mirrored");
  for (uint32_t x : {5u, 50u, 120u})
    EXPECT_TRUE(test::Near(mirrored.At(x, 40), plain.At(kW - 1 - x, 40) & 0xFFFFFF, 3)) << x;
}

TEST(EffectsRenderTest, PatternTilesCoverThePictureWhereOpaque) {
  auto brush = std::make_unique<QX_PatternBrush>();
  brush->Pattern.key = kPatternKey;
  const gfx::Pixels frame = RunShow(MakeShow(List(std::move(brush))), 0.2f);
  const gfx::Pixels plain = Plain();
  // 10 tiles across: each 16 pixels, white on its left half.
  for (uint32_t x : {2u, 18u, 34u, 130u}) EXPECT_TRUE(test::Near(frame.At(x, 45), 0xFFFFFF, 3)) << x;
  for (uint32_t x : {12u, 28u, 140u}) EXPECT_TRUE(test::Near(frame.At(x, 45), plain.At(x, 45) & 0xFFFFFF, 3)) << x;
}

TEST(EffectsRenderTest, WaterfallDrawsOnlyInsideItsQuadAndNothingWhenHidden) {
  const gfx::Pixels plain = Plain();
  for (int32_t hidden : {0, 1}) {
    SCOPED_TRACE(hidden);
    auto fall = Waterfall(4, 150, 80, 20, 150, 60);
    fall->Hidden.SetValue(hidden);
    const gfx::Pixels frame = RunShow(MakeShow(List(std::move(fall))), 0.6f);
    test::SavePng(frame, "waterfall_hidden_" + std::to_string(hidden));
    double inside = 0, outside = 0;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        const uint32_t a = frame.At(x, y), b = plain.At(x, y);
        const int d = std::abs(test::Red(a) - test::Red(b)) + std::abs(test::Green(a) - test::Green(b)) +
                      std::abs(test::Blue(a) - test::Blue(b));
        if (x < 80 || x >= 150 || y < 20 || y >= 60) outside += d;
        else inside += d;
      }
    EXPECT_EQ(outside, 0);
    if (hidden) EXPECT_EQ(inside, 0);
    else EXPECT_GT(inside, 1000);
  }
}

// The underwater scene: the whole slide, picture and objects, wobbles; a still one is the plain slide.
TEST(FakeUndervaterTest, TheWholeSlideIsDrawnThroughTheUnderwaterEffect) {
  const gfx::Pixels plain = Plain();
  auto frameWith = [](uint32_t amplitude, Objects objects) {
    test::EffectShow show = MakeShow(std::move(objects));
    show.scene = [amplitude] {
      auto scene = std::make_shared<FakeUndervater>();
      scene->Underwater.Amplitude.SetValue(amplitude);
      return scene;
    };
    return RunShow(std::move(show), 0.5f);
  };
  const gfx::Pixels still = frameWith(0, {});
  EXPECT_LT(test::MeanDifference(still, plain), 0.2);
  const gfx::Pixels wobbling = frameWith(400, {});
  test::SavePng(wobbling, "fake_undervater");
  EXPECT_GT(test::MeanDifference(wobbling, plain), 1.0);

  // Drawn with a nonzero flag (no clear, no bars) the water is still there.
  test::EffectShow show = MakeShow({});
  show.scene = [] {
    auto scene = std::make_shared<FakeUndervater>();
    scene->Underwater.Amplitude.SetValue(400);
    return scene;
  };
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  ASSERT_TRUE(runner.Ok());
  for (int i = 0; i < 5; ++i) runner.Frame(i * 0.1f);  // the same steps as RunShow
  runner.Show().Advance(0.5f);
  ASSERT_TRUE(gfx::Succeeded(runner.device->BeginScene()));
  runner.Show().Render(1);
  runner.device->EndScene();
  EXPECT_LT(test::MeanDifference(runner.device->ReadBackBuffer(), wobbling), 0.5);

  // An object of the slide is part of what wobbles: the mirrored copy is seen through the water.
  auto copy = std::make_unique<QX_BackgroundCopy>();
  copy->ShiftXOne.SetValue(1);
  const gfx::Pixels mirroredStill = frameWith(0, List(std::move(copy)));
  EXPECT_TRUE(test::Near(mirroredStill.At(5, 40), plain.At(kW - 1 - 5, 40) & 0xFFFFFF, 3));
}

}  // namespace
}  // namespace gk
