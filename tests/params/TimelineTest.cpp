// The timeline: visibility modes against hand-worked timings, and the object's own time.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "params/QX_TimeLineControl.h"
#include "params/Random.h"

namespace gk {
namespace {

// The expected opacity and state code after MapTime(t). In these tests 0 is shown, 1 hidden, 2
// fading in and 3 fading out.
struct Frame {
  float t;
  float opacity;
  int code;
};

void Play(QX_TimeLineControl& timeline, std::initializer_list<Frame> frames) {
  for (const Frame& f : frames) {
    timeline.MapTime(f.t);
    EXPECT_NEAR(timeline.OpacityFactor(), f.opacity, 1e-6f) << "t = " << f.t;
    EXPECT_EQ(timeline.StateCode(), f.code) << "t = " << f.t;
  }
}

// Mode 1 with durations in hundredths. Min and max are written equal and directly to the fields,
// so every hidden or shown span has a fixed length.
QX_TimeLineControl Cycling(uint32_t fadeIn, uint32_t fadeOut, uint32_t hidden, uint32_t shown) {
  QX_TimeLineControl timeline;
  timeline.mode.SetValue(1);
  timeline.fadeInTime.SetValue(fadeIn);
  timeline.fadeOutTime.SetValue(fadeOut);
  timeline.hiddenDuration.min.value = timeline.hiddenDuration.max.value = hidden;
  timeline.shownDuration.min.value = timeline.shownDuration.max.value = shown;
  return timeline;
}

// The default mode keeps the object fully visible, and the object time adds each slide step,
// including the first from 0, ending at 4.
TEST(Timeline, AlwaysVisibleSumsTheSlideClock) {
  QX_TimeLineControl timeline;
  float objectTime = 0;
  for (float t : {0.5f, 1.0f, 1.25f, 4.0f}) {
    objectTime = timeline.MapTime(t);
    EXPECT_EQ(timeline.OpacityFactor(), 1.0f);
    EXPECT_EQ(timeline.StateCode(), 0);
  }
  EXPECT_EQ(objectTime, 4.0f) << "the first step from 0 counts too";
  timeline.timeMode.SetValue(2);
  // Time mode 2 scales each step by opacity, which is 1 here, so the step from 4 to 5 adds 1.
  EXPECT_EQ(timeline.MapTime(5.0f), 5.0f) << "in mode 0 the opacity rate is 1";
}

// Fades of 1.5 s: a fade-in starting at 0.25 is halfway at 1.0 and complete at 1.75. The fade-out
// starting at 2.25 likewise reaches 0 at 3.75.
TEST(Timeline, GhostFadesInAndOutOverOneAndAHalfSeconds) {
  QX_TimeLineControl timeline = Cycling(150, 150, 0, 0);
  Play(timeline, {
                     {0.25f, 0.0f, 2},  // the first frame after the start begins the fade-in
                     {1.0f, 0.5f, 2},
                     {1.75f, 1.0f, 2},
                     {2.0f, 1.0f, 0},  // shown for no time
                     {2.25f, 1.0f, 3},
                     {3.0f, 0.5f, 3},
                     {3.75f, 0.0f, 3},
                     {4.0f, 0.0f, 1},   // hidden for no time
                     {4.25f, 0.0f, 2},  // and rising again at once
                     {5.0f, 0.5f, 2},
                 });
}

TEST(Timeline, FadeOfNoLengthLastsOneFrame) {
  QX_TimeLineControl timeline = Cycling(0, 0, 100, 100);
  Play(timeline, {
                     {0.25f, 0.0f, 2},  // entered with End == Start
                     {0.5f, 1.0f, 0},
                     {1.5f, 1.0f, 0},
                     {1.75f, 1.0f, 3},  // a fade-out of no length is still fully visible
                     {2.0f, 0.0f, 1},
                 });
}

// Each MapTime moves at most one state whatever the elapsed time. At 300 the hidden state starts
// with a span of 100 hundredths, so it ends at 301.
TEST(Timeline, LargeGapMovesOneStatePerFrame) {
  QX_TimeLineControl timeline = Cycling(50, 50, 100, 100);
  Play(timeline,
       {{0.25f, 0.0f, 2}, {100.0f, 1.0f, 0}, {100.5f, 1.0f, 0}, {200.0f, 1.0f, 3}, {300.0f, 0.0f, 1}});
  EXPECT_FLOAT_EQ(timeline.Machine().Current().end, 301.0f);
}

// Reset clears both clocks and returns to hidden, so the next frame begins a new fade-in.
TEST(Timeline, ResetStartsOverHidden) {
  QX_TimeLineControl timeline = Cycling(100, 100, 0, 0);
  timeline.MapTime(0.5f);
  timeline.MapTime(1.0f);
  timeline.Reset();
  EXPECT_EQ(timeline.ObjectTime(), 0.0f);
  EXPECT_EQ(timeline.LastTime(), 0.0f);
  EXPECT_EQ(timeline.StateCode(), 1);
  Play(timeline, {{0.5f, 0.0f, 2}, {1.0f, 0.5f, 2}});
}

TEST(Timeline, OpacityRateSlowsTheObjectTime) {
  QX_TimeLineControl timeline = Cycling(100, 100, 0, 0);
  timeline.timeMode.SetValue(2);
  EXPECT_EQ(timeline.MapTime(0.5f), 0.0f) << "the fade-in starts at opacity 0";
  EXPECT_FLOAT_EQ(timeline.MapTime(1.0f), 0.25f);  // dt 0.5 at opacity 0.5
  EXPECT_FLOAT_EQ(timeline.MapTime(1.5f), 0.75f);  // dt 0.5 at opacity 1
}

// 20000 draws between 100 and 300 hundredths must hit all 201 values and land on whole hundredths.
TEST(RandomDurationTest, DrawsWholeHundredthsBetweenMinAndMax) {
  SeedRandom(1);
  RandomDuration duration(100, 300);
  std::set<long> seen;
  for (int i = 0; i < 20000; ++i) {
    float v = duration.Value();
    // Converts back to integer hundredths for the range checks and the set.
    long hundredths = std::lround(v * 100.0f);
    ASSERT_GE(hundredths, 100);
    ASSERT_LE(hundredths, 300);
    EXPECT_NEAR(v, static_cast<float>(hundredths) * 0.01f, 1e-6f);
    seen.insert(hundredths);
  }
  EXPECT_EQ(seen.size(), 201u) << "every value from 100 to 300 occurs";
}

TEST(RandomDurationTest, DegenerateRanges) {
  struct Case {
    uint32_t min, max;
    bool random;
    float lo, hi;
  };
  // Each case lists min, max, whether the duration is random, and the allowed bounds in seconds.
  // The upper bound 327.67 s for the full range is 32767 hundredths.
  const Case cases[] = {
      {300, 100, true, 3.0f, 3.0f},           // Max below Min counts as Min
      {250, 400, false, 2.5f, 2.5f},          // not random: always Min
      {0, 0xFFFFFFFFu, true, 0.0f, 327.67f},  // the full range: no overflow in the modulus
      {7, 7, true, 0.07f, 0.07f},
  };
  for (const Case& c : cases) {
    RandomDuration duration(c.min, c.max);
    duration.random = c.random;
    for (int i = 0; i < 50; ++i) {
      float v = duration.Value();
      EXPECT_GE(v, c.lo - 1e-6f) << c.min << ".." << c.max;
      EXPECT_LE(v, c.hi + 1e-6f) << c.min << ".." << c.max;
    }
  }
}

// Each time the timeline enters hidden, the span to the state's end must lie between 1 and 3 s.
// More than three distinct spans show the length is drawn on every entry.
TEST(Timeline, HiddenStateDrawsItsDurationEachTime) {
  SeedRandom(3);
  QX_TimeLineControl timeline = Cycling(0, 0, 0, 0);
  timeline.hiddenDuration.max.value = 300;
  timeline.hiddenDuration.min.value = 100;
  std::set<float> lengths;
  float t = 0.0f;
  for (int i = 0; i < 400; ++i) {
    // Fades and the shown span are 0, so the cycle keeps returning to hidden in steps of 0.125 s.
    t += 0.125f;
    int before = timeline.StateCode();
    timeline.MapTime(t);
    if (timeline.StateCode() == 1 && before != 1) {
      float length = timeline.Machine().Current().end - t;
      EXPECT_GE(length, 1.0f - 1e-4f);
      EXPECT_LE(length, 3.0f + 1e-4f);
      lengths.insert(length);
    }
  }
  EXPECT_GT(lengths.size(), 3u);
}

// Mode 2 reads visibility from evalTime and the intervals. For {1, 5, 2, 4}, 1.5 is halfway
// through the fade-in and 4.5 halfway through the fade-out. At 5 the opacity is 0 but the state is
// still fading out.
TEST(Timeline, IntervalsDecideVisibilityInMode2) {
  QX_TimeLineControl timeline;
  timeline.mode.SetValue(2);
  EXPECT_EQ(timeline.OpacityFactor(), 0.0f) << "no interval";
  EXPECT_EQ(timeline.StateCode(), 1);
  timeline.intervals = {{1, 5, 2, 4}};
  struct Case {
    float e;
    float opacity;
    int code;
  };
  const Case cases[] = {{0.0f, 0.0f, 1}, {1.5f, 0.5f, 2}, {3.0f, 1.0f, 0},
                        {4.5f, 0.5f, 3}, {5.0f, 0.0f, 3}, {6.0f, 0.0f, 1}};
  for (const Case& c : cases) {
    timeline.evalTime = c.e;
    EXPECT_FLOAT_EQ(timeline.OpacityFactor(), c.opacity) << "e = " << c.e;
    EXPECT_EQ(timeline.StateCode(), c.code) << "e = " << c.e;
  }
  timeline.evalTime = 0;
  // 4 = end 5 − start 1 of the only interval.
  EXPECT_FLOAT_EQ(timeline.CycleLength(), 4.0f);
}

TEST(Timeline, IntervalLookupTakesTheSmallestEndAndIgnoresFarStarts) {
  QX_TimeLineControl timeline;
  timeline.intervals = {{20, 30, 21, 29}, {10, 12, 11, 11.5f}, {8, 12, 9, 11}};
  // The interval with the smallest end not before the time is chosen, the first stored winning
  // ties, and it is rejected if its start lies more than 3 s ahead. At 6.99 the chosen {10, 12}
  // starts 3.01 s ahead, so the result is null even though {8, 12} is closer.
  const TimeInterval* found = timeline.FindInterval(9.5f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->start, 10.0f) << "equal Ends: the first stored wins";
  found = timeline.FindInterval(7.0f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->start, 10.0f) << "a Start exactly 3 s ahead still counts";
  EXPECT_EQ(timeline.FindInterval(6.99f), nullptr) << "its Start lies more than 3 s ahead";
  EXPECT_EQ(timeline.FindInterval(31.0f), nullptr);
}

// Even with an interval covering the time, mode 2 keeps the state hidden, so opacity-scaled time
// stays at 0. With time mode 0 the step from 1 to 2 adds 1.
TEST(Timeline, Mode2NeverStepsTheMachine) {
  QX_TimeLineControl timeline;
  timeline.mode.SetValue(2);
  timeline.timeMode.SetValue(2);
  timeline.intervals = {{0, 100, 0, 100}};
  EXPECT_EQ(timeline.MapTime(1.0f), 0.0f) << "the hidden state stops the object's time";
  timeline.timeMode.SetValue(0);
  EXPECT_EQ(timeline.MapTime(2.0f), 1.0f);
}

TEST(Timeline, CycleLengthWithoutIntervals) {
  // 0.5 + 0.5 + 1.0 = 2.0; after the changes it is 1.5 + 0.5 + 2.5 = 4.5.
  QX_TimeLineControl timeline;  // fades 0.5 s each, shown at least 1 s
  EXPECT_FLOAT_EQ(timeline.CycleLength(), 2.0f);
  timeline.shownDuration.min.value = 250;
  timeline.fadeInTime.SetValue(150);
  EXPECT_FLOAT_EQ(timeline.CycleLength(), 4.5f);
}

// A clone copies every setting but starts hidden at object time 0. Changing the clone's fade-in
// leaves the original's scaled value and its object time of 1.0 untouched.
TEST(Timeline, CopyKeepsSettingsWithAFreshStateMachine) {
  QX_TimeLineControl timeline = Cycling(150, 120, 10, 20);
  timeline.shownDuration.random = false;
  timeline.intervals = {{1, 2, 1.5f, 1.5f}};
  timeline.MapTime(0.5f);
  timeline.MapTime(1.0f);
  auto copy = timeline.Clone();
  EXPECT_EQ(copy->mode.value, 1);
  EXPECT_FLOAT_EQ(copy->fadeInTime.Seconds(), 1.5f);
  EXPECT_FLOAT_EQ(copy->fadeOutTime.Seconds(), 1.2f);
  EXPECT_EQ(copy->hiddenDuration.min.value, 10u);
  EXPECT_FALSE(copy->shownDuration.random);
  EXPECT_EQ(copy->intervals.size(), 1u);
  EXPECT_EQ(copy->ObjectTime(), 0.0f);
  EXPECT_EQ(copy->StateCode(), 1);
  copy->fadeInTime.SetValue(10);
  EXPECT_FLOAT_EQ(copy->fadeInTime.Seconds(), 0.1f);
  EXPECT_FLOAT_EQ(timeline.fadeInTime.Seconds(), 1.5f);
  EXPECT_EQ(timeline.ObjectTime(), 1.0f);
}

}  // namespace
}  // namespace gk
