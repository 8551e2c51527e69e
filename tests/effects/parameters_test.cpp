// The values effects hand their effect each frame: the speed clock, the shared "Scale", and each
// effect's own parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "effects/QX_BackgroundCopy.h"
#include "effects/QX_PatternBrush.h"
#include "effects/QX_UnderwaterFX.h"
#include "effects/QX_WaterFX.h"
#include "effects/QX_WaterfallFX.h"
#include "effects/QX_WavesFX.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

// Sets up a scene of w × h, lets the effect fill its values, and returns the named entry. A
// missing name gives an empty vector, which ExpectValues' size check then reports.
std::vector<float> Values(const QX_FX_Constructor& effect, const std::string& name, uint32_t w = 1920,
                          uint32_t h = 1080) {
  test::SizedScene scene(w, h);
  EffectValues values;
  effect.SetParameters(values, scene);
  const std::vector<float>* found = values.Find(name);
  return found ? *found : std::vector<float>{};
}

void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected,
                  float tolerance = 1e-5f) {
  // The size is asserted first so the loop never indexes past either vector.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The clock adds the speed factor times each time step, with each step capped at 0.2 s. A step
// that goes backwards adds nothing. Trace of the third case: 0→1.0 counts 0.2, then +0.1, then
// back to 0.5 adds 0, then +0.1. That totals 0.4, and × 25 = 10.
TEST(EffectClockTest, StepsByTheSpeedFactorAndCountsAtMostAFifthOfASecond) {
  struct Case {
    const char* what;
    std::vector<float> times;
    float clock;
  };
  const Case cases[] = {
      {"steady frames", {0.1f, 0.2f, 0.3f}, 0.3f * 25},
      {"a one-second gap counts 0.2 s", {0.1f, 1.1f}, (0.1f + 0.2f) * 25},
      {"time going back restarts from there", {1.0f, 1.1f, 0.5f, 0.6f}, (0.2f + 0.1f + 0.1f) * 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QX_WavesFX waves;  // speed 25
    for (float t : c.times) waves.Advance(t);
    EXPECT_NEAR(waves.Speed.time, c.clock, 1e-4f);
  }
}

// Scale is (aspect / factor, 1 / factor). Stored 50 gives factor 1, so (1.778, 1). Stored 25 gives
// factor 0.5, so both parts double. Stored 0 falls back to scale 1 instead of dividing by zero.
TEST(EffectSharedValuesTest, ScaleFollowsThePictureAspectAndTheBrushScale) {
  QX_WavesFX waves;
  ExpectValues(Values(waves, "Scale"), {1920.0f / 1080.0f, 1.0f});
  waves.BrushScale.SetValue(25);  // factor 0.5
  ExpectValues(Values(waves, "Scale"), {2 * 1920.0f / 1080.0f, 2.0f});
  waves.BrushScale.SetValue(0);  // no division by zero: drawn at scale 1
  ExpectValues(Values(waves, "Scale"), {1920.0f / 1080.0f, 1.0f});
}

// An effect about a centre point, as the distortions are.
class CentredProbe : public QX_WavesFX {
 public:
  void SetParameters(EffectValues& values, const QX_2D_Light& scene) const override {
    SetCentredParameters(values, scene, 480, 270);
  }
};

TEST(EffectSharedValuesTest, CentredEffectsGetAFourPartScaleAndTheirCentre) {
  CentredProbe probe;
  probe.BrushScale.SetValue(25);  // s = 0.5
  ShowContext context;
  context.metrics.PictureWidth = 1920;
  context.metrics.PictureHeight = 1080;
  // The scope makes the 1920 × 1080 picture metrics visible to the code under test for as long as
  // this test runs.
  ShowScope scope(context);
  const float a = 1920.0f / 1080.0f;
  // With a = 1.778 and s = 0.5, the four parts are a / s ≈ 3.556, 1 / s = 2, s / a ≈ 0.281 and s =
  // 0.5. The centre is 480 / 1920 = 0.25 and 270 / 1080 = 0.25.
  ExpectValues(Values(probe, "Scale"), {a / 0.5f, 2, 0.5f / a, 0.5f});
  ExpectValues(Values(probe, "Center"), {0.25f, 0.25f});
}

TEST(WavesParametersTest, DirectionAndNormalFollowAngleAndFlip) {
  struct Case {
    uint32_t angle;
    int32_t flip;
    std::vector<float> direction, normal;
  };
  const Case cases[] = {
      // "direction" is the way the crests travel, in picture axes (y down): toward the Angle.
      {0, 0, {1, 0}, {0, 1}},
      {90, 0, {0, -1}, {1, 0}},  // upwards on the screen
      {0, 1, {1, 0}, {-1, 0}},
      {180, 0, {-1, 0}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flip " << c.flip);
    QX_WavesFX waves;
    waves.Angle.SetValue(c.angle);
    waves.Flip.SetValue(c.flip);
    // In these four cases Flip changes only direction_n; direction follows Angle alone.
    ExpectValues(Values(waves, "direction"), c.direction);
    ExpectValues(Values(waves, "direction_n"), c.normal);
    // A copy works out its directions from its own settings.
    auto copy = waves.Clone();
    // Checking the clone shows that the directions are recomputed from the clone's own Angle and
    // Flip.
    ExpectValues(Values(static_cast<QX_WavesFX&>(*copy), "direction_n"), c.normal);
  }
}

TEST(WavesParametersTest, TimeRunsTwoUnitsPerSecondAtTheDefaultSpeed) {
  QX_WavesFX waves;
  // Ten steps of 0.1 s, none above the 0.2 s cap, make one second in total.
  for (int i = 1; i <= 10; ++i) waves.Advance(0.1f * i);
  ExpectValues(Values(waves, "time"), {2.0f}, 1e-4f);
  // The reciprocal of a 0.026 wavelength, about 38.46. The amplitude 0.0125 matches the scaled
  // value of a stored 50.
  ExpectValues(Values(waves, "frequency"), {1.0f / 0.026f}, 1e-3f);
  ExpectValues(Values(waves, "amplitude"), {0.0125f});
}

TEST(PatternParametersTest, TilesThePatternOverThePicture) {
  struct Case {
    const char* what;
    uint32_t angle;
    int32_t flipX, flipY;
    std::vector<float> transform;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, {7.5f, 0, 0, 8.4375f}},
      {"flipped across x", 0, 1, 0, {-7.5f, 0, 0, 8.4375f}},
      {"flipped across y", 0, 0, 1, {7.5f, 0, 0, -8.4375f}},
      {"turned by 90 degrees", 90, 0, 0, {0, 7.5f, -8.4375f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QX_PatternBrush brush;
    brush.PatternWidth = 256;
    brush.PatternHeight = 128;
    brush.Angle.SetValue(c.angle);
    brush.FlipX.SetValue(c.flipX);
    brush.FlipY.SetValue(c.flipY);
    ExpectValues(Values(brush, "coord_transf"), c.transform, 1e-4f);
    EXPECT_FLOAT_EQ(brush.kx, 7.5f);
    EXPECT_FLOAT_EQ(brush.ky, 8.4375f);
    // Here "scale" is {2, 1}, and 2 equals 256 / 128 for this pattern.
    ExpectValues(Values(brush, "scale"), {2, 1});
    ExpectValues(Values(brush, "mix_color"), {1, 1, 1, 1});
  }
}

TEST(PatternParametersTest, OffsetsScaleAndAMissingPattern) {
  QX_PatternBrush brush;
  brush.PatternWidth = 256;
  brush.PatternHeight = 128;
  brush.OffsetX.SetValue(50);
  brush.OffsetY.SetValue(25);
  // The offset becomes a fraction of the pattern, with opposite signs: 50 on x gives −0.5 and 25
  // on y gives +0.25.
  ExpectValues(Values(brush, "offset"), {-0.5f, 0.25f});
  brush.PatternScale.SetValue(200);  // twice the size: half the tiles
  Values(brush, "coord_transf");
  // At a pattern scale of 200, half as many tiles fit: 7.5 / 2 = 3.75.
  EXPECT_FLOAT_EQ(brush.kx, 3.75f);
  brush.PatternScale.SetValue(0);  // no endless tiles: the pattern at its own size
  Values(brush, "coord_transf");
  EXPECT_FLOAT_EQ(brush.kx, 7.5f);
  brush.PatternHeight = 0;  // not loaded: nothing but the tint
  // With no pattern height, coord_transf is left out entirely, while mix_color is still set.
  EXPECT_TRUE(Values(brush, "coord_transf").empty());
  ExpectValues(Values(brush, "mix_color"), {1, 1, 1, 1});
}

TEST(PatternParametersTest, FramesAdvanceWhenTheirTimeIsUp) {
  QX_PatternBrush brush;  // speed factor 1
  brush.PatternTextures.resize(3);
  brush.FrameTimes = {0.25f, 0.25f, 0.25f};
  std::vector<uint32_t> frames;
  for (int i = 1; i <= 10; ++i) {
    brush.Advance(0.1f * i);
    frames.push_back(brush.FrameIndex);
  }
  // Each frame lasts 0.25 s of clock time, and after the third frame the index wraps back to 0. So
  // the last two samples, at 0.9 s and 1.0 s, are in the second round.
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 0, 1, 1, 1, 2, 2, 2, 0, 0}));
}

TEST(PatternParametersTest, TheSecondClassNameCopiesAsAPlainPatternBrush) {
  QX_PatternBrushC brush;
  brush.Angle.SetValue(33);
  auto copy = brush.Clone();
  // The copy reports the plain class name and keeps its settings, for example an Angle of 33.
  ASSERT_EQ(std::u16string(copy->ClassName()), u"QX_PatternBrush");
  EXPECT_EQ(static_cast<QX_PatternBrush&>(*copy).Angle.value, 33u);
}

TEST(BackgroundCopyParametersTest, OffsetIsTheRegionShiftPlusWholePictures) {
  struct Case {
    int32_t shiftX, shiftY, one_x, one_y;
    std::vector<float> offset;
  };
  // offset = region shift / picture size + 1 for each ShiftOne flag that is set. For example, 192
  // / 1920 = 0.1 and −108 / 1080 = −0.1, and with both flags set this gives 1.1 on each axis.
  const Case cases[] = {
      {0, 0, 1, 0, {1, 0}},
      {0, 0, 0, 1, {0, 1}},
      {192, -108, 0, 0, {0.1f, -0.1f}},
      {192, 108, 1, 1, {1.1f, 1.1f}},
  };
  for (const Case& c : cases) {
    QX_BackgroundCopy copy;
    copy.Region.centreX.value = c.shiftX;
    copy.Region.centreY.value = c.shiftY;
    copy.ShiftXOne.SetValue(c.one_x);
    copy.ShiftYOne.SetValue(c.one_y);
    ExpectValues(Values(copy, "offset"), c.offset);
  }
  QX_BackgroundCopy copy;
  copy.Region.centreX.value = 10;
  ExpectValues(Values(copy, "offset", 0, 0), {0, 0});  // no picture: no shift, no division by zero
}

TEST(UnderwaterParametersTest, FrequencyFollowsTheAspectAndThePeriod) {
  QX_UnderwaterFX underwater;
  // x = aspect / period = 1.778 / 0.101 ≈ 17.6 and y = 1 / 0.101 ≈ 9.9. The aspect factor keeps
  // the ripples the same size on both axes.
  ExpectValues(Values(underwater, "frequency"), {(1920.0f / 1080.0f) / 0.101f, 1.0f / 0.101f}, 1e-3f);
  ExpectValues(Values(underwater, "amplitude"), {0.00625f});
}

TEST(WaterParametersTest, TheDefaults) {
  QX_WaterFX water;
  ExpectValues(Values(water, "P1"), {0.002f - 1, -1, 0.002f - 1});
  ExpectValues(Values(water, "P2"), {1, 1.0327f, 1}, 1e-4f);
  const float c = std::cos(40 * 3.1415927f / 180), s = std::sin(40 * 3.1415927f / 180);
  ExpectValues(Values(water, "Direction1"), {-0.5f * c / 0.011f, -0.5f * s / 0.011f}, 1e-3f);
  ExpectValues(Values(water, "Direction2"), {-0.5f * c * 0.005f, -0.5f * s * 0.005f});
  // (1, 2, 0) normalised: its length is √5.
  ExpectValues(Values(water, "Vhalf"), {1 / std::sqrt(5.0f), 2 / std::sqrt(5.0f), 0});
  ExpectValues(Values(water, "Color"), {1, 1, 1});
  // The same aspect-over-size form as Scale elsewhere, with a size of 0.6: 1.778 / 0.6 ≈ 2.96 and
  // 1 / 0.6 ≈ 1.67.
  ExpectValues(Values(water, "Scale"), {(1920.0f / 1080.0f) / 0.6f, 1 / 0.6f}, 1e-4f);
}

TEST(WaterParametersTest, TheBumpTurnsWithTheClockAndRippleExtremesStayFinite) {
  QX_WaterFX water;  // speed factor 1
  // One second of clock at speed factor 1.
  for (int i = 1; i <= 10; ++i) water.Advance(0.1f * i);
  const float theta = 4.5f, s = 0.02f;
  // A rotation by 4.5 rad scaled by 0.02, laid out as (c, −s, s, c).
  ExpectValues(Values(water, "BampTrans"),
               {s * std::cos(theta), -s * std::sin(theta), s * std::sin(theta), s * std::cos(theta)}, 1e-4f);
  ExpectValues(Values(water, "Time"), {2.0f}, 1e-4f);
  for (uint32_t ripple : {0u, 10000u, 30000u}) {  // p = 0, p = 1 (k = 1), p = 3 (k < 0)
    water.Ripple.SetValue(ripple);
    const std::vector<float> p2 = Values(water, "P2");
    ASSERT_EQ(p2.size(), 3u);
    // P2[1] must stay finite at the ripple extremes, including 0 and the value where k goes
    // negative.
    EXPECT_TRUE(std::isfinite(p2[1])) << ripple;
  }
}

TEST(WaterfallParametersTest, BandsAreStaggeredAndRiseAndFallOverAPeriod) {
  QX_WaterfallFX fall;
  fall.BandCount.SetValue(4);
  // With these settings each band's phase is the clock plus i / 4. For example, band 1 is at 0.225
  // + 0.25 = 0.475.
  fall.BandStrength.SetValue(0);  // strength 1
  fall.Distance.SetValue(250);    // d = 1
  fall.Angle.SetValue(270);       // Direction (0, 1): down the screen
  fall.Speed.SetValue(50);        // factor 1
  // Sized by hand, since nothing here loads the effect that would normally set up the bands.
  fall.Bands.resize(4);
  fall.Advance(0.1f);
  // The clock counts 0.1 + 0.125 = 0.225 at factor 1.
  fall.Advance(0.225f);  // clock 0.225
  ASSERT_EQ(fall.Bands.size(), 4u);
  const float f[4] = {0.225f, 0.475f, 0.725f, 0.975f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(fall.Bands[i].shiftX, 0, 1e-5f);
    EXPECT_NEAR(fall.Bands[i].shiftY, f[i], 1e-4f) << "shifted down the fall";
    // Opacity is a triangle over the period that peaks at phase 0.5. For example, 0.475 gives 1 −
    // |0.95 − 1| = 0.95.
    EXPECT_NEAR(fall.Bands[i].transluency, 1 - std::fabs(2 * f[i] - 1), 1e-4f);
  }
  ExpectValues(Values(fall, "treshold"), {1});
  // The noise moves against the fall by a tenth of the clock: −0.225 × 0.1 = −0.0225.
  const float shift = -0.225f * 0.1f * 1 / 1;
  ExpectValues(Values(fall, "noise_shift"), {0, shift}, 1e-5f);
}

TEST(WavesParametersTest, AmplitudeGrowsWithTheObjectsFadeIn) {
  QX_WavesFX waves;
  waves.Timeline().mode.SetValue(1);  // cycle through the visibility states
  waves.Timeline().Reset();
  std::vector<float> amplitudes;
  for (int i = 1; i <= 12; ++i) {
    waves.Timeline().MapTime(0.1f * i);
    // The amplitude must equal 0.0125 times the timeline's current opacity at every sample. So it
    // is 0 while hidden and rises during the fade-in.
    const float opacity = waves.Timeline().OpacityFactor();
    const std::vector<float> a = Values(waves, "amplitude");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_FLOAT_EQ(a[0], 0.0125f * opacity);
    amplitudes.push_back(a[0]);
  }
  // The fifth sample (0.5 s) is already above the first, and the last is no lower than the fifth.
  EXPECT_LT(amplitudes.front(), amplitudes[4]);
  EXPECT_LE(amplitudes[4], amplitudes.back());
}

}  // namespace
}  // namespace gk
