// Parameters: scaled values, notification, clocks, colours and directions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "params/MediaColor.h"
#include "params/MediaDirection.h"
#include "params/MediaParam.h"
#include "params/Random.h"
#include "params/UINTSclaleTo.h"

namespace gk {
namespace {

// Records the order in which controllers are told, and can set the value itself.
struct Recorder : MediaControlT<MediaParamTB<int32_t>> {
  // Passing p to the base attaches the recorder to that parameter, and the notification tests
  // expect recorders to be told in the order they were built.
  Recorder(MediaParamTB<int32_t>& p, std::vector<int>& log, int id)
      : MediaControlT<MediaParamTB<int32_t>>(p), log(log), id(id) {}
  // Appends this recorder's id on every notification, so the shared log shows who was told and in
  // what order; the sender argument is ignored.
  void OnChanged(MediaControl*) override { log.push_back(id); }
  // Held by reference, so the vector must outlive the recorder.
  std::vector<int>& log;
  int id;
};

// Seeding with 1 and drawing five times must give exactly this sequence, and a second
// SeedRandom(1) must restart it at 41.
TEST(Random, FollowsTheClassicGeneratorFromSeedOne) {
  SeedRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(Rand15(), e);
  SeedRandom(1);
  EXPECT_EQ(Rand15(), 41) << "reseeding must repeat the sequence";
}

TEST(Random, RangeIncludesBothEnds) {
  // Seeds whose first draw is 0 and 32767 are found by stepping the generator.
  uint32_t state = 0;
  bool sawLow = false, sawHigh = false;
  // Stops at the first seed range that yields both a 0 draw and a 32767 draw, and gives up after
  // 200000 seeds.
  for (uint32_t seed = 0; seed < 200000 && !(sawLow && sawHigh); ++seed) {
    // One step of the generator, as RandomRange will take it after SeedRandom(seed). For seed 1
    // the state is 1 × 214013 + 2531011 = 2745024, and bits 16 to 30 give 41, the first expected
    // value above.
    state = seed * 214013u + 2531011u;
    int r = static_cast<int>((state >> 16) & 0x7FFF);
    if (r == 0 || r == 32767) {
      SeedRandom(seed);
      // The expected results require draw 0 to give exactly the low end and draw 32767 exactly the
      // high end, with no rounding at either end.
      float v = RandomRange(-3.0f, 5.0f);
      if (r == 0) {
        EXPECT_EQ(v, -3.0f);
        sawLow = true;
      } else {
        EXPECT_EQ(v, 5.0f);
        sawHigh = true;
      }
    }
  }
  // Fails if the search ran out before finding both ends, so the checks above cannot pass without
  // running.
  EXPECT_TRUE(sawLow && sawHigh);
  SeedRandom(7);
  // An empty range returns its only value whatever the draw.
  EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
}

TEST(ScaledParams, TimeParamGivesSeconds) {
  // 150 reads back as 1.5 seconds, so the value is held in hundredths.
  TimeParam time(150);
  EXPECT_FLOAT_EQ(time.Seconds(), 1.5f);
  time.SetValue(0);
  EXPECT_EQ(time.Seconds(), 0.0f);
  time.value = 300;  // a direct write tells nobody
  // Seconds still reports the value cached by the last SetValue, not the raw field.
  EXPECT_EQ(time.Seconds(), 0.0f);
}

TEST(ScaledParams, TransparencyPercentToOpacityByte) {
  struct Case {
    uint32_t percent;
    uint8_t opacity;
  };
  // With factor -2.55 and offset 255, results are truncated and wrap modulo 256. 50 gives 127.5,
  // so 127. 101 gives -2.55, truncated to -2, so 254. 200 gives -255, so 1. 1000 gives -2295, so
  // 9.
  const Case cases[] = {{0, 255}, {50, 127}, {100, 0}, {101, 254}, {200, 1}, {1000, 9}};
  for (const Case& c : cases) {
    // A fresh parameter for each case: value 0, then the factor and offset that the cases above
    // bear out.
    UINTSclaleTo<unsigned char> transparency(0, -2.55f, 255.0f);
    transparency.SetValue(c.percent);
    EXPECT_EQ(transparency.Scaled(), c.opacity) << c.percent << " %";
  }
}

TEST(ScaledParams, HugeValuesWrapWithoutOverflow) {
  // 0xFFFFFFFF × 1000 is about 4.3e12, far beyond a byte. The test requires only that the cached
  // result agrees with the static ScaleValue for the same inputs.
  UINTSclaleTo<unsigned char> byte(0xFFFFFFFFu, 1000.0f, 0.0f);
  EXPECT_EQ(byte.Scaled(), UINTSclaleTo<unsigned char>::ScaleValue(0xFFFFFFFFu, 1000.0f, 0.0f));
  MediaFloat f(0xFFFFFFFFu);  // taken as unsigned
  // Read as unsigned the value is about 4.29e9; read as signed it would have been -1.
  EXPECT_GT(f.Scaled(), 4.0e9f);
}

TEST(ScaledParams, SetScaleRecomputesAndCopiesKeepTheirOwnScaler) {
  MediaSpeedParam speed(100);
  // SetScale recomputes the cached result at once: 100 × 0.02 = 2.0, with no further SetValue.
  speed.SetScale(0.02f, 0.0f);
  EXPECT_FLOAT_EQ(speed.Scaled(), 2.0f);
  MediaSpeedParam copy(speed);
  // 50 × 0.02 = 1.0, so the copy kept the scale set on the original.
  copy.SetValue(50);
  EXPECT_FLOAT_EQ(copy.Scaled(), 1.0f);
  EXPECT_FLOAT_EQ(speed.Scaled(), 2.0f) << "the copy's scaler must not be bound to the original";
}

TEST(SpeedClock, AdvanceClockClampsAndNeverRunsBackward) {
  struct Case {
    float lastTime;
    float t;
    float added;
    float newLastTime;
  };
  // Each case gives the previous and new slide time, the seconds added to the clock and the
  // expected lastTime afterwards. lastTime always ends at t, and only a forward step of at most
  // 0.2 s is added.
  const Case cases[] = {
      {2.0f, 2.5f, 0.2f, 2.5f},  // a stall counts 0.2 s at most
      {2.0f, 2.1f, 0.1f, 2.1f},
      {2.0f, 1.0f, 0.0f, 1.0f},  // time went back: nothing added
      {0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // Value 100 at scale 0.01 makes the factor 1, so the clock gains exactly the clamped step.
    MediaSpeedParam speed(100, 0.01f, 0.0f);
    speed.lastTime = c.lastTime;
    // Starting the clock at 10 lets the added amount be read as a difference.
    speed.time = 10.0f;
    speed.AdvanceClock(c.t);
    EXPECT_NEAR(speed.time - 10.0f, c.added, 1e-6f) << c.lastTime << " -> " << c.t;
    EXPECT_EQ(speed.lastTime, c.newLastTime);
  }
  // Value 0 scales to 0, so the clock stays put whatever the step.
  MediaSpeedParam stopped(0, 0.01f, 0.0f);
  stopped.AdvanceClock(0.1f);
  EXPECT_EQ(stopped.time, 0.0f);
}

TEST(Notification, ListenersAreToldInOrderAndOnlyOnChange) {
  MediaParamT<int32_t> param(5);
  std::vector<int> log;
  Recorder a(param, log, 1), b(param, log, 2), c(param, log, 3);
  // Returns false, and tells nobody, when the value is unchanged.
  EXPECT_FALSE(param.SetValue(5));
  EXPECT_TRUE(log.empty()) << "setting the current value notifies nobody";
  EXPECT_TRUE(param.SetValue(6));
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  log.clear();
  // The second argument names the sender, which is skipped while the others are still told in
  // order.
  param.SetValue(7, &b);
  EXPECT_EQ(log, (std::vector<int>{1, 3})) << "the sender is not told of its own change";
}

TEST(Notification, ControllersAndParametersMayDieInEitherOrder) {
  std::vector<int> log;
  auto param = std::make_unique<MediaParamT<int32_t>>(0);
  auto first = std::make_unique<Recorder>(*param, log, 1);
  Recorder second(*param, log, 2);
  first.reset();  // removes itself
  param->SetValue(1);
  EXPECT_EQ(log, std::vector<int>{2});
  param.reset();  // detaches the controller that is still registered
  // Destroying the parameter cleared the recorder's back pointer, so the recorder's own destructor
  // has nothing to detach from.
  EXPECT_EQ(second.Param(), nullptr);
}  // `second` is destroyed after its parameter without touching it

TEST(Notification, CopiesTakeTheValueButNotTheListeners) {
  MediaParamT<int32_t> param(3);
  std::vector<int> log;
  Recorder r(param, log, 1);
  MediaParamT<int32_t> copy(param);
  EXPECT_EQ(copy.value, 3);
  // The recorder on the original is not carried over; the single entry is one the copy makes for
  // itself.
  EXPECT_EQ(copy.Listeners().size(), 1u) << "only the copy's own undo controller";
  copy.SetValue(4);
  EXPECT_TRUE(log.empty());
}

// Target for the member-function controllers: it records every value it is given and counts calls
// that carry no value.
struct Owner {
  void Take(int32_t v) { seen.push_back(v); }
  void Ping() { ++pings; }
  std::vector<int32_t> seen;
  int pings = 0;
};

TEST(Notification, FunLightControllersCallTheirOwner) {
  MediaParamT<int32_t> param(9);
  Owner owner;
  QX_FunLightCtrl<int32_t, Owner> withValue(param, &Owner::Take, owner);
  QX_FunLightCtrl2<Owner> withoutValue(param, &Owner::Ping, owner);
  // Apply hands the current value 9 to the owner without any change. The later SetValue(10) calls
  // Take(10) and Ping once, which gives seen {9, 10} and one ping.
  withValue.Apply();
  param.SetValue(10);
  EXPECT_EQ(owner.seen, (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(owner.pings, 1);
}

TEST(Colour, ConvertsToDeviceAndEffectForms) {
  // The stored layout is 0x00BBGGRR, so 0xFF is red. ToA8R8G8B8 puts the alpha byte on top and
  // swaps red and blue, which gives 0x80FF0000.
  MediaColor red(0x000000FF);
  EXPECT_EQ(red.ToA8R8G8B8(0x80), 0x80FF0000u);
  EXPECT_EQ(ColorToA8R8G8B8(0x00332211, 0xFF), 0xFF112233u);
  // From 0x00FF8000: red 0x00, green 0x80 (128 of 255) and blue 0xFF, each divided by 255.
  auto rgb = MediaColor(0x00FF8000).ToFloat3();
  EXPECT_FLOAT_EQ(rgb[0], 0.0f);
  EXPECT_FLOAT_EQ(rgb[1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  // A default colour is white.
  EXPECT_EQ(MediaColor().value, 0x00FFFFFFu);
}

TEST(Direction, AxesFollowTheAngle) {
  // At 90 degrees the x axis is (cos, sin) = (0, 1) and the y axis is (-sin, cos) = (-1, 0).
  MediaDirection direction(90);
  EXPECT_NEAR(direction.xAxis[0], 0.0f, 1e-6f);
  EXPECT_NEAR(direction.xAxis[1], 1.0f, 1e-6f);
  EXPECT_NEAR(direction.yAxis[0], -1.0f, 1e-6f);
  EXPECT_NEAR(direction.yAxis[1], 0.0f, 1e-6f);
  direction.SetValue(0);
  EXPECT_NEAR(direction.xAxis[1], 1.0f, 1e-6f) << "axes change only through UpdateAxes";
  direction.UpdateAxes();
  // The axes hold four floats, and angle 0 gives (1, 0, 0, 0) exactly.
  EXPECT_EQ(direction.xAxis, (std::array<float, 4>{1, 0, 0, 0}));
  // Copying from a temporary must keep the axes already computed for 180 degrees.
  MediaDirection copy(MediaDirection(180));
  EXPECT_NEAR(copy.xAxis[0], -1.0f, 1e-6f);
}

TEST(Sector, RandomDirectionDrawsWithinTheSpread) {
  SeedRandom(1);
  // Angle 90 with spread 0 gives theta = -90 degrees, so the vector is (cos, sin) = (0, -1, 0).
  MediaSector down(90, 0);
  Vector3 v = down.RandomDirection();
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  EXPECT_NEAR(v.y, -1.0f, 1e-5f);
  EXPECT_EQ(v.z, 0.0f);
  // After seed 1 the sector consumed the first draw (41), so the next one is the second in the
  // sequence.
  EXPECT_EQ(Rand15(), 18467) << "a spread of 0 still uses one draw";

  MediaSector sector(0, 30);
  for (int i = 0; i < 200; ++i) {
    Vector3 d = sector.RandomDirection();
    // Every direction is a unit vector in the x–y plane.
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.0f, 1e-5f);
    float degrees = std::atan2(-d.y, d.x) * 180.0f / kPi;  // theta = -(angle + r)
    EXPECT_LE(std::fabs(degrees), 30.0f + 1e-3f);
  }
}

}  // namespace
}  // namespace gk
