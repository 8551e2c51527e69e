#pragma once
// Every object's timeline: how visible the object is in each frame (always, in a random cycle of
// hidden, fading in, shown and fading out, or along a list of time intervals), and the object's own
// time derived from the slide clock.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/QX_IOF_Item.h"
#include "params/AnimationState.h"
#include "params/MediaParam.h"
#include "params/UINTSclaleTo.h"

namespace gk {

// How visible an object is in a frame. The numbers are the states' codes, which objects have always
// compared against.
enum Visibility : int {
  kShown = 0,
  kHidden = 1,
  kFadingIn = 2,
  kFadingOut = 3,
};

// How a timeline decides visibility: its stored "Mode".
enum TimelineMode : int32_t {
  kAlwaysVisible = 0,
  kVisibilityCycle = 1,  // hidden, fading in, shown, fading out, with random durations
  kFollowIntervals = 2,  // along the list of time intervals
};

// A duration between Min and Max hundredths of a second, drawn anew each time it is used.
class RandomDuration {
 public:
  explicit RandomDuration(uint32_t minimum = 100, uint32_t maximum = 100) : min(minimum), max(maximum) {}

  // Seconds. Random: a whole number of hundredths from Min to Max inclusive (one draw of the shared
  // random source); otherwise Min. A Max below Min counts as Min.
  float Value() const;

  // uint32 Min, uint32 Max, read straight into the values.
  void Transfer(FieldIO& io, const char* name);

  MediaParamT<uint32_t> min;
  MediaParamT<uint32_t> max;
  bool random = true;  // not stored; copies keep it
};

// A stretch of time (seconds) in which the object shows, with a fade at each end.
struct TimeInterval {
  float start = 0;
  float end = 0;
  float fadeInEnd = 0;
  float fadeOutStart = 0;

  float Opacity(float t) const;
  // Hidden outside [Start, End], fading in before FadeInEnd, shown before FadeOutStart, fading out after.
  Visibility StateCode(float t) const;
};

class QX_TimeLineControl : public QX_IOF_Item {
 public:
  QX_TimeLineControl();
  // A copy has every setting and interval, and a state machine of its own, fresh.
  QX_TimeLineControl(const QX_TimeLineControl& other);
  QX_TimeLineControl& operator=(const QX_TimeLineControl&) = delete;
  std::unique_ptr<QX_TimeLineControl> Clone() const { return std::make_unique<QX_TimeLineControl>(*this); }

  const char16_t* ClassName() const override { return u"QX_TimeLineControl"; }
  void TransferBody(FieldIO& io, uint32_t version) override;

  // Starts over: the object is hidden, and its first frame with t > 0 begins a fade-in.
  void Reset() { machine_->Reset(); }
  // The object's time for slide time t (seconds); called once per frame before the object advances.
  float MapTime(float t);
  // How visible the object is now, from 0 to 1.
  float OpacityFactor() const;
  // The visibility state now.
  Visibility StateCode() const;
  // The length of one visibility cycle in seconds.
  float CycleLength() const;
  // The interval that decides visibility at time e: the one with the smallest End not below e, unless
  // its Start lies more than 3 s after e. Null when there is none.
  const TimeInterval* FindInterval(float e) const;

  float ObjectTime() const { return machine_->objectTime; }
  float LastTime() const { return machine_->lastTime; }
  const AnimationStateMachine& Machine() const { return *machine_; }

  // A TimelineMode, stored and kept as its number.
  MediaParamT<int32_t> mode;
  // 2: the object's time runs at the rate of its opacity; otherwise at the rate of the slide clock.
  MediaParamT<int32_t> timeMode;
  RandomDuration hiddenDuration;
  RandomDuration shownDuration;
  TimeParam fadeInTime{50};
  TimeParam fadeOutTime{50};
  // In the order stored. Lookups go by End, so the order does not change what they find.
  std::vector<TimeInterval> intervals;
  float evalTime = 0;  // not stored

 private:
  std::unique_ptr<AnimationStateMachine> machine_;
};

}  // namespace gk
