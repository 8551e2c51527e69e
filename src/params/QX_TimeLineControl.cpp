/*
 * Computes one timeline's visibility and object time. RandomDuration turns stored hundredths into
 * seconds, and TimeInterval gives opacity and state inside one interval. The timeline picks its
 * source by mode: a fixed value, the interval FindInterval chooses at evalTime, or the state
 * machine that MapTime advances once per frame.
 */
#include "params/QX_TimeLineControl.h"

#include "params/ParamIO.h"
#include "params/Random.h"

namespace gk {

float RandomDuration::Value() const {
  uint32_t low = min.value;
  uint32_t high = max.value < low ? low : max.value;
  uint64_t hundredths = low;
  if (random) {
    uint64_t span = uint64_t{high} - low + 1;  // in 64 bits: Min 0, Max 0xFFFFFFFF is no overflow
    // Example: Min 100, Max 250 give a span of 151 and a result from 1.00 to 2.50 s. Max 50 is
    // raised to Min and always gives 1.00 s.
    hundredths += static_cast<uint64_t>(Rand15()) % span;
  }
  return static_cast<float>(hundredths) * 0.01f;
}

void RandomDuration::Transfer(FieldIO& io, const char* name) {
  io.BeginGroup(name);
  TransferValue(io, "Min", min);
  TransferValue(io, "Max", max);
  io.EndGroup();
}

float TimeInterval::Opacity(float t) const {
  if (t < start || t > end) return 0.0f;
  // A fade-in of no length is never entered, because t below Start has already returned, so
  // nothing divides by zero. Example: Start 2, FadeInEnd 3 at t 2.5 gives 0.5.
  if (t < fadeInEnd) return (t - start) / (fadeInEnd - start);
  if (t < fadeOutStart) return 1.0f;
  // A fade-out of no length (FadeOutStart == End) is still fully visible at its one instant.
  if (end == fadeOutStart) return 1.0f;
  // Example: FadeOutStart 5, End 6 at t 5.5 gives 0.5.
  return 1.0f - (t - fadeOutStart) / (end - fadeOutStart);
}

Visibility TimeInterval::StateCode(float t) const {
  if (t < start || t > end) return kHidden;
  if (t < fadeInEnd) return kFadingIn;
  if (t < fadeOutStart) return kShown;
  return kFadingOut;
}

QX_TimeLineControl::QX_TimeLineControl() : machine_(std::make_unique<AnimationStateMachine>()) {
  recordVersion = 1;
}

// The state machine is not copied; the copy starts fresh, so its playback is independent of the
// source's.
QX_TimeLineControl::QX_TimeLineControl(const QX_TimeLineControl& other)
    : QX_IOF_Item(other),
      mode(other.mode),
      timeMode(other.timeMode),
      hiddenDuration(other.hiddenDuration),
      shownDuration(other.shownDuration),
      fadeInTime(other.fadeInTime),
      fadeOutTime(other.fadeOutTime),
      intervals(other.intervals),
      evalTime(other.evalTime),
      machine_(std::make_unique<AnimationStateMachine>()) {}

void QX_TimeLineControl::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "Mode", mode);
  TransferValue(io, "TimeMode", timeMode);
  hiddenDuration.Transfer(io, "HiddenDuration");
  shownDuration.Transfer(io, "ShownDuration");
  TransferSetValue(io, "FadeInTime", fadeInTime);
  TransferSetValue(io, "FadeOutTime", fadeOutTime);
  TransferList(io, "Intervals", intervals, 16, [](FieldIO& io, TimeInterval& interval) {
    io.Float("Start", interval.start);
    io.Float("End", interval.end);
    io.Float("FadeInEnd", interval.fadeInEnd);
    io.Float("FadeOutStart", interval.fadeOutStart);
  });
}

float QX_TimeLineControl::MapTime(float t) {
  AnimationStateMachine& m = *machine_;
  float prev = m.lastTime;
  m.lastTime = t;
  // Only the cycle mode steps the state machine; in the other modes, running keeps whatever value
  // it had.
  if (mode.value == kVisibilityCycle) m.running = m.Step(t, *this);
  if (m.running) {
    float dt = t - prev;
    // With TimeMode 2 the step is scaled by the cycle's opacity at this frame (1 when always
    // visible). Example: a 0.1 s step at opacity 0.5 adds 0.05 s. Any other TimeMode adds the raw
    // step, backward steps included.
    if (timeMode.value == 2) dt *= mode.value == kAlwaysVisible ? 1.0f : m.Current().FactorAt(m.lastTime);
    m.objectTime += dt;
  }
  return m.objectTime;
}

const TimeInterval* QX_TimeLineControl::FindInterval(float e) const {
  const TimeInterval* found = nullptr;
  for (const TimeInterval& interval : intervals) {
    // Keeps the smallest End not below e. Of equal Ends, the first stored wins, because the
    // comparison is strict.
    if (interval.end >= e && (!found || interval.end < found->end)) found = &interval;
  }
  // Example: with intervals [0,4] and [10,12] at e = 5, [10,12] is found but starts more than 3 s
  // later, so the result is none. At e = 7.5 it is returned.
  if (found && found->start > e + 3.0f) return nullptr;
  return found;
}

float QX_TimeLineControl::OpacityFactor() const {
  if (mode.value == kFollowIntervals) {
    const TimeInterval* interval = FindInterval(evalTime);
    return interval ? interval->Opacity(evalTime) : 0.0f;
  }
  if (mode.value == kAlwaysVisible) return 1.0f;
  // The cycle's opacity is read at the slide time MapTime last recorded.
  return machine_->Current().FactorAt(machine_->lastTime);
}

Visibility QX_TimeLineControl::StateCode() const {
  if (mode.value == kFollowIntervals) {
    const TimeInterval* interval = FindInterval(evalTime);
    return interval ? interval->StateCode(evalTime) : kHidden;
  }
  if (mode.value == kAlwaysVisible) return kShown;
  // The states of the cycle carry the same codes.
  return static_cast<Visibility>(machine_->Current().Code());
}

float QX_TimeLineControl::CycleLength() const {
  if (mode.value == kFollowIntervals) {
    if (const TimeInterval* interval = FindInterval(evalTime)) return interval->end - interval->start;
  }
  // Without an interval, this is fade-out plus fade-in plus the minimum shown time; a Min of 100
  // adds 1 s, and no random draw is made.
  return fadeOutTime.Seconds() + fadeInTime.Seconds() + static_cast<float>(shownDuration.min.value) * 0.01f;
}

}  // namespace gk
