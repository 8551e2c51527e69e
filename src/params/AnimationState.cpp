/*
 * Sets when each visibility state ends and how visible a fade is, and moves the machine around the
 * ring one state per Step.
 */
#include "params/AnimationState.h"

#include "params/QX_TimeLineControl.h"

namespace gk {

void AnimationState::Enter(float t, const QX_TimeLineControl& timeline) {
  end = t + timeline.shownDuration.Value();
}

void AnimationState_Invisible::Enter(float t, const QX_TimeLineControl& timeline) {
  end = t + timeline.hiddenDuration.Value();
}

float AnimationState_FadeIn::FactorAt(float t) const {
  // A zero-length fade would divide by zero; example: start 5, end 7, t 6 gives 0.5.
  if (end == start) return 0.0f;
  return (t - start) / (end - start);
}

void AnimationState_FadeIn::Enter(float t, const QX_TimeLineControl& timeline) {
  start = t;
  end = t + timeline.fadeInTime.Seconds();
}

float AnimationState_FadeOut::FactorAt(float t) const {
  if (end == start) return 1.0f;
  return 1.0f - (t - start) / (end - start);
}

void AnimationState_FadeOut::Enter(float t, const QX_TimeLineControl& timeline) {
  start = t;
  end = t + timeline.fadeOutTime.Seconds();
}

AnimationStateMachine::AnimationStateMachine()
    : states_{std::make_unique<AnimationState_Invisible>(), std::make_unique<AnimationState_FadeIn>(),
              std::make_unique<AnimationState>(), std::make_unique<AnimationState_FadeOut>()} {}

void AnimationStateMachine::Reset() {
  lastTime = 0;
  objectTime = 0;
  for (auto& state : states_) state->end = 0;
  // Index 0 is the hidden state, whose End is now 0, so the first Step with t above 0 moves
  // straight to fading in.
  current_ = 0;
}

bool AnimationStateMachine::Step(float t, const QX_TimeLineControl& timeline) {
  if (t > states_[current_]->end) {
    // The modulo closes the ring: after fading out (3) comes hidden (0).
    current_ = (current_ + 1) % states_.size();
    states_[current_]->Enter(t, timeline);
  }
  return true;
}

}  // namespace gk
