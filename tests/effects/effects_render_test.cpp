// The other screen effects and the underwater scene on real pixels.
#include <gtest/gtest.h>

#include <algorithm>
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
    if (auto* effect = dynamic_cast<QX_FX_Constructor*>(object.get()))
      show.masks.push_back({effect->MaskId, mask});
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

gfx::Pixels Plain() {
  return RunShow(MakeShow({}), 0.5f);
}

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
  for (uint32_t x : {12u, 28u, 140u})
    EXPECT_TRUE(test::Near(frame.At(x, 45), plain.At(x, 45) & 0xFFFFFF, 3)) << x;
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
        if (x < 80 || x >= 150 || y < 20 || y >= 60)
          outside += d;
        else
          inside += d;
      }
    EXPECT_EQ(outside, 0);
    if (hidden)
      EXPECT_EQ(inside, 0);
    else
      EXPECT_GT(inside, 1000);
  }
}

// A show of one picture and these effects, drawn at 0.1 s steps as a running show is; the frames at the
// given times are returned.
std::vector<gfx::Pixels> Frames(test::EffectShow show, const std::vector<float>& times) {
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  std::vector<gfx::Pixels> frames;
  if (!runner.Ok()) return frames;
  size_t next = 0;
  for (int i = 0; next < times.size(); ++i) {
    const float t = i * 0.1f;
    gfx::Pixels frame = runner.Frame(t);
    if (std::fabs(t - times[next]) < 1e-3f) {
      frames.push_back(std::move(frame));
      ++next;
    }
  }
  return frames;
}

double Luminance(uint32_t c) {
  return 0.299 * test::Red(c) + 0.587 * test::Green(c) + 0.114 * test::Blue(c);
}

// The centre of what a frame has brighter than the plain picture, inside the rectangle.
std::pair<double, double> BrighterCentre(const gfx::Pixels& frame, const gfx::Pixels& plain, uint32_t x0,
                                         uint32_t y0, uint32_t x1, uint32_t y1) {
  double sum = 0, sx = 0, sy = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const double d = std::max(0.0, Luminance(frame.At(x, y)) - Luminance(plain.At(x, y)));
      sum += d, sx += d * x, sy += d * y;
    }
  return sum > 0 ? std::pair{sx / sum, sy / sum} : std::pair{-1.0, -1.0};
}

// The waterfall's colour bands stream the way its Angle says: copies of a bright line show downstream
// of it, further downstream as the band's phase grows.
TEST(WaterfallDirectionTest, TheColourBandsStreamTowardTheAngle) {
  struct Case {
    uint32_t angle;
    int dx, dy;
  };
  // Dark, with a bright cross through (80, 45).
  const auto picture = test::MakePng(kW, kH, [](uint32_t x, uint32_t y) {
    return (y >= 44 && y <= 46) || (x >= 79 && x <= 81) ? 0xFFFFFFu : 0x101010u;
  });
  for (const Case& c : {Case{270, 0, 1}, Case{90, 0, -1}, Case{0, 1, 0}, Case{180, -1, 0}}) {
    SCOPED_TRACE(c.angle);
    auto show = [&](bool withFall) {
      test::EffectShow s;
      s.picture = picture;
      if (withFall) {
        auto fall = Waterfall(1, 0, 10, 5, 150, 85);
        fall->Angle.SetValue(c.angle);
        fall->Distance.SetValue(60);  // a band travels a quarter of the picture each period
        fall->Threshold.SetValue(100);
        s.masks.push_back({fall->MaskId, test::MaskPng(0x00FFFFFF)});
        s.objects.push_back(std::move(fall));
      }
      return s;
    };
    const auto plain = Frames(show(false), {1.3f, 1.5f});
    const auto fall = Frames(show(true), {1.3f, 1.5f});
    ASSERT_EQ(fall.size(), 2u);
    test::SavePng(fall[1], "waterfall_bands_" + std::to_string(c.angle));
    // Away from the line that runs along the fall, where the copies of the crossing line show.
    const uint32_t x0 = c.dx ? 10 : 86, x1 = c.dx ? 150 : 150, y0 = c.dx ? 5 : 5, y1 = c.dx ? 40 : 85;
    const auto [ax, ay] = BrighterCentre(fall[0], plain[0], x0, y0, x1, y1);
    const auto [bx, by] = BrighterCentre(fall[1], plain[1], x0, y0, x1, y1);
    ASSERT_GE(ax, 0);
    ASSERT_GE(bx, 0);
    const double along0 = (ax - 80) * c.dx + (ay - 45) * c.dy, along1 = (bx - 80) * c.dx + (by - 45) * c.dy;
    EXPECT_GT(along0, 2) << "the copies lie downstream of the line";
    EXPECT_GT(along1, along0 + 2) << "and move further downstream";
  }
}

TEST(WaterfallDirectionTest, TheNoiseDriftsAlongTheFall) {
  struct Case {
    uint32_t angle;
    int dx, dy;
  };
  for (const Case& c : {Case{270, 0, 1}, Case{90, 0, -1}, Case{0, 1, 0}}) {
    SCOPED_TRACE(c.angle);
    auto show = [&](bool withFall) {
      test::EffectShow s;
      s.picture = Picture();
      if (withFall) {
        auto fall = Waterfall(0, 150, 0, 0, kW, kH);
        fall->Angle.SetValue(c.angle);
        s.masks.push_back({fall->MaskId, test::MaskPng(0x00FFFFFF)});
        s.objects.push_back(std::move(fall));
      }
      return s;
    };
    const auto plain = Frames(show(false), {1.0f});
    const auto fall = Frames(show(true), {1.0f, 1.5f});
    ASSERT_EQ(fall.size(), 2u);
    ASSERT_EQ(plain.size(), 1u);
    // What the noise did to the picture across x (red follows x): a field that drifts with the noise.
    auto push = [&](const gfx::Pixels& frame) {
      gfx::Pixels p = frame;
      for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        p.rgba[i] =
            static_cast<uint8_t>(std::clamp(128 + 3 * (int(frame.rgba[i + 1]) - int(plain[0].rgba[i + 1])) +
                                                3 * (int(frame.rgba[i]) - int(plain[0].rgba[i])),
                                            0, 255));
      return p;
    };
    const gfx::Pixels a = push(fall[0]), b = push(fall[1]);
    test::SavePng(b, "waterfall_noise_" + std::to_string(c.angle));
    const test::Shift shift = test::MeasureShift(
        a, b, 8, [](uint32_t p) { return double(test::Red(p)); }, 10, 10, kW - 10, kH - 10);
    EXPECT_GT(shift.dx * c.dx + shift.dy * c.dy, 1) << shift.dx << ", " << shift.dy;
    EXPECT_LE(std::abs(shift.dx * c.dy - shift.dy * c.dx), 1) << shift.dx << ", " << shift.dy;
  }
}

// A waterfall as the authoring tool writes it carries no effect of ours: an empty link, or a module id
// that names none, still draws with our waterfall effect.
TEST(WaterfallDirectionTest, AnAuthoredWaterfallDrawsWithOurEffect) {
  const gfx::Pixels plain = Plain();
  for (const ResourceKey& link :
       {ResourceKey{}, ResourceKey{u"common_res.dll", 12345}, ResourceKey{u"common_res.dll", 77}}) {
    SCOPED_TRACE(ToUtf8(link.name) + " " + std::to_string(link.stamp));
    auto fall = Waterfall(4, 150, 80, 20, 150, 60);
    fall->EffectFile.key = link;
    const gfx::Pixels frame = RunShow(MakeShow(List(std::move(fall))), 0.6f);
    double inside = 0;
    for (uint32_t y = 20; y < 60; ++y)
      for (uint32_t x = 80; x < 150; ++x)
        inside += std::abs(Luminance(frame.At(x, y)) - Luminance(plain.At(x, y)));
    EXPECT_GT(inside, 1000);
  }
}

// Gradient orientation of a frame's brightness, in degrees from the screen's x axis counter-clockwise
// (y up), modulo 180: the direction across the stripes of a striped frame.
double StripeNormalDegrees(const gfx::Pixels& frame) {
  double jxx = 0, jyy = 0, jxy = 0;
  for (uint32_t y = 1; y + 1 < frame.height; ++y)
    for (uint32_t x = 1; x + 1 < frame.width; ++x) {
      const double gx = (Luminance(frame.At(x + 1, y)) - Luminance(frame.At(x - 1, y))) / 2;
      const double gy = -(Luminance(frame.At(x, y + 1)) - Luminance(frame.At(x, y - 1))) / 2;  // y up
      jxx += gx * gx, jyy += gy * gy, jxy += gx * gy;
    }
  double degrees = 0.5 * std::atan2(2 * jxy, jxx - jyy) * 180.0 / M_PI;
  return degrees < 0 ? degrees + 180 : degrees;
}

// A 2:1 pattern turned by 30 degrees stays a pattern of rectangles: its stripes across x and its
// stripes across y meet at right angles, and the pattern's x axis points 30 degrees up from the right.
TEST(EffectsRenderTest, ATurnedNonSquarePatternKeepsItsRightAngles) {
  const ResourceKey splitX{u"C:\\patterns\\left.png", 1}, splitY{u"C:\\patterns\\top.png", 2};
  auto pattern = [](bool acrossX) {
    image::Image img{16, 8, std::vector<uint8_t>(16 * 8 * 4, 0)};
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x)
        if (acrossX ? x < 8 : y < 4)
          for (int c = 0; c < 4; ++c) img.rgba[(y * 16 + x) * 4 + c] = 0xFF;
    return image::EncodePng(img);
  };
  double normals[2] = {};
  for (int i = 0; i < 2; ++i) {
    test::EffectShow show;
    show.picture = test::MakePng(kW, kH, [](uint32_t, uint32_t) { return 0x000000u; });
    auto brush = std::make_unique<QX_PatternBrush>();
    brush->Pattern.key = i == 0 ? splitX : splitY;
    brush->Angle.SetValue(30);
    brush->PatternScale.SetValue(250);  // tiles of 40 × 20 pixels
    show.masks.push_back({brush->MaskId, test::MaskPng(0x00FFFFFF)});
    show.objects.push_back(std::move(brush));
    show.images.push_back({i == 0 ? splitX : splitY, pattern(i == 0)});
    const gfx::Pixels frame = RunShow(std::move(show), 0.2f);
    test::SavePng(frame, i == 0 ? "pattern_turned_split_x" : "pattern_turned_split_y");
    normals[i] = StripeNormalDegrees(frame);
  }
  double between = std::fabs(normals[0] - normals[1]);
  if (between > 90) between = 180 - between;
  EXPECT_NEAR(between, 90, 3) << normals[0] << " and " << normals[1];
  EXPECT_NEAR(normals[0], 30, 3);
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
