#include <gtest/gtest.h>

#include <vector>

#include "player/FramePacer.h"

namespace gk {
namespace {

// Runs a loop on a simulated clock: each frame waits what the pacer says, then takes its cost.
std::vector<double> FrameStarts(FramePacer& pacer, const std::vector<double>& costs, double start = 100.0) {
  std::vector<double> starts;
  double now = start;
  for (double cost : costs) {
    const double wait = pacer.WaitBefore(now);
    EXPECT_GE(wait, 0.0);
    now += wait;
    starts.push_back(now);
    now += cost;
  }
  return starts;
}

TEST(FramePacer, ClassicLoopSleepsTheSameBeforeEveryFrame) {
  for (std::uint32_t rate : {0u, FramePacer::kMaxFramesPerSecond + 1, 100000u}) {
    FramePacer pacer(rate);
    EXPECT_FALSE(pacer.Paced()) << rate;
    for (double now : {0.0, 5.0, 5.001, 1.0})  // whatever the clock does
      EXPECT_DOUBLE_EQ(pacer.WaitBefore(now), FramePacer::kClassicSleepSeconds) << rate;
  }
}

TEST(FramePacer, FramesStartOnAGridWhateverTheyCost) {
  // 60 frames per second with frames of uneven cost below the period: every frame starts on the grid.
  FramePacer pacer(60);
  ASSERT_TRUE(pacer.Paced());
  const std::vector<double> costs = {0.002, 0.012, 0.0, 0.016, 0.005, 0.009, 0.001, 0.015};
  const std::vector<double> starts = FrameStarts(pacer, costs);
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], 100.0 + i / 60.0, 1e-9) << i;
}

TEST(FramePacer, ALateFrameMovesTheGridInsteadOfABurst) {
  FramePacer pacer(50);  // 20 ms
  // One frame takes 70 ms (three and a half periods): the next starts at once, the ones after it a whole
  // period apart again, never two frames back to back to make up for the lost time.
  const std::vector<double> starts = FrameStarts(pacer, {0.005, 0.070, 0.005, 0.005, 0.005});
  EXPECT_NEAR(starts[1], 100.020, 1e-9);
  EXPECT_NEAR(starts[2], 100.090, 1e-9);  // late: at once
  EXPECT_NEAR(starts[3], 100.110, 1e-9);
  EXPECT_NEAR(starts[4], 100.130, 1e-9);

  // Slightly late (less than a period): the grid holds, the next frame is on time.
  FramePacer steady(50);
  const std::vector<double> s = FrameStarts(steady, {0.005, 0.025, 0.005, 0.005});
  EXPECT_NEAR(s[2], 100.045, 1e-9);
  EXPECT_NEAR(s[3], 100.060, 1e-9);
}

TEST(FramePacer, FramesThatAlwaysOverrunRunBackToBackWithoutWaiting) {
  FramePacer pacer(100);
  const std::vector<double> starts = FrameStarts(pacer, std::vector<double>(6, 0.025));
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 0.025, 1e-9) << i;
}

TEST(FramePacer, AClockThatJumpsBackStartsANewGridInsteadOfWaiting) {
  FramePacer pacer(30);
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(500.0), 0.0);
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(10.0), 0.0);  // the clock went back by minutes
  EXPECT_NEAR(pacer.WaitBefore(10.004), 1.0 / 30 - 0.004, 1e-9);
}

TEST(FramePacer, StoredRatesOutsideTheRangeMeanTheClassicLoop) {
  EXPECT_EQ(PacedRate(0), 0u);
  EXPECT_EQ(PacedRate(1), 1u);
  EXPECT_EQ(PacedRate(60), 60u);
  EXPECT_EQ(PacedRate(FramePacer::kMaxFramesPerSecond), FramePacer::kMaxFramesPerSecond);
  EXPECT_EQ(PacedRate(FramePacer::kMaxFramesPerSecond + 1), 0u);
  EXPECT_EQ(PacedRate(0xFFFFFFFFull), 0u);
}

}  // namespace
}  // namespace gk
