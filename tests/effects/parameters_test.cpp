// The values effects hand their effect each frame: the speed clock, the shared "Scale", and each
// effect's own parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "effects/QX_WavesFX.h"

namespace gk {
namespace {

std::vector<float> Values(const QX_FX_Constructor& effect, const std::string& name, uint32_t w = 1920,
                          uint32_t h = 1080) {
  test::SizedScene scene(w, h);
  EffectValues values;
  effect.SetParameters(values, scene);
  const std::vector<float>* found = values.Find(name);
  return found ? *found : std::vector<float>{};
}

void ExpectValues(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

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

TEST(EffectSharedValuesTest, ScaleFollowsThePictureAspectAndTheBrushScale) {
  QX_WavesFX waves;
  ExpectValues(Values(waves, "Scale"), {1920.0f / 1080.0f, 1.0f});
  waves.BrushScale.SetValue(25);  // factor 0.5
  ExpectValues(Values(waves, "Scale"), {2 * 1920.0f / 1080.0f, 2.0f});
  waves.BrushScale.SetValue(0);  // no division by zero: drawn at scale 1
  ExpectValues(Values(waves, "Scale"), {1920.0f / 1080.0f, 1.0f});
}

TEST(WavesParametersTest, DirectionAndNormalFollowAngleAndFlip) {
  struct Case {
    uint32_t angle;
    int32_t flip;
    std::vector<float> direction, normal;
  };
  const Case cases[] = {
      {0, 0, {-1, 0}, {0, 1}},
      {90, 0, {0, 1}, {1, 0}},  // Direction (0, −1): upwards on the screen
      {0, 1, {-1, 0}, {-1, 0}},
      {180, 0, {1, 0}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flip " << c.flip);
    QX_WavesFX waves;
    waves.Angle.SetValue(c.angle);
    waves.Flip.SetValue(c.flip);
    ExpectValues(Values(waves, "direction"), c.direction);
    ExpectValues(Values(waves, "direction_n"), c.normal);
    // A copy works out its directions from its own settings.
    auto copy = waves.Clone();
    ExpectValues(Values(static_cast<QX_WavesFX&>(*copy), "direction_n"), c.normal);
  }
}

TEST(WavesParametersTest, TimeRunsTwoUnitsPerSecondAtTheDefaultSpeed) {
  QX_WavesFX waves;
  for (int i = 1; i <= 10; ++i) waves.Advance(0.1f * i);
  ExpectValues(Values(waves, "time"), {2.0f}, 1e-4f);
  ExpectValues(Values(waves, "frequency"), {1.0f / 0.026f}, 1e-3f);
  ExpectValues(Values(waves, "amplitude"), {0.0125f});
}

}  // namespace
}  // namespace gk
