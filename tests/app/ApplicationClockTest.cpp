#include <gtest/gtest.h>

#include "app/ApplicationClock.h"

namespace gk {
namespace {

TEST(ApplicationClock, TimeFromStartAndElapsedBetweenFrames) {
  ApplicationClock clock;
  clock.Start(1000.0);
  // The first frame comes after the devices were made: both readings include that time.
  FrameTime first = ReadFrameTime(clock, 1000.75);
  EXPECT_FLOAT_EQ(first.time, 0.75f);
  EXPECT_FLOAT_EQ(first.elapsed, 0.75f);
  FrameTime second = ReadFrameTime(clock, 1000.78);
  EXPECT_FLOAT_EQ(second.time, 0.78f);
  EXPECT_NEAR(second.elapsed, 0.03f, 1e-6);
}

TEST(ApplicationClock, KeepsPrecisionLongAfterBoot) {
  // A monotonic clock a month after boot: the difference is taken in double before narrowing.
  ApplicationClock clock;
  const double boot = 30.0 * 24 * 3600;
  clock.Start(boot);
  EXPECT_NEAR(clock.Time(boot + 0.001), 0.001f, 1e-7);
  EXPECT_NEAR(clock.Elapsed(boot + 0.001), 0.001f, 1e-7);
}

}  // namespace
}  // namespace gk
