#pragma once
// The visibility states of a cycling timeline and the machine that steps through them. The four states
// form a ring: hidden -> fading in -> shown -> fading out -> hidden ...
#include <array>
#include <memory>

namespace gk {

class QX_TimeLineControl;

// The shown state, and the base of the others.
class AnimationState {
 public:
  virtual ~AnimationState() = default;
  // How visible the object is at time t, from 0 to 1.
  virtual float FactorAt(float t) const { return 1.0f; }
  // Entered at time t: the state sets when it ends.
  virtual void Enter(float t, const QX_TimeLineControl& timeline);
  // 1 hidden, 2 fading in, 0 shown, 3 fading out.
  virtual int Code() const { return 0; }

  float end = 0;
};

class AnimationState_Invisible : public AnimationState {
 public:
  float FactorAt(float) const override { return 0.0f; }
  void Enter(float t, const QX_TimeLineControl& timeline) override;
  int Code() const override { return 1; }
};

class AnimationState_FadeIn : public AnimationState {
 public:
  // Rises from 0 at Start to 1 at End; a fade of no length is 0 in the frame it is entered.
  float FactorAt(float t) const override;
  void Enter(float t, const QX_TimeLineControl& timeline) override;
  int Code() const override { return 2; }

  float start = 0;
};

class AnimationState_FadeOut : public AnimationState {
 public:
  // Falls from 1 at Start to 0 at End; a fade of no length is 1 in the frame it is entered.
  float FactorAt(float t) const override;
  void Enter(float t, const QX_TimeLineControl& timeline) override;
  int Code() const override { return 3; }

  float start = 0;
};

class AnimationStateMachine {
 public:
  AnimationStateMachine();

  // Back to the start: clocks 0, every state's End 0, hidden. Running is kept.
  void Reset();
  // If t is past the current state's End, the next state of the ring becomes current and is entered at
  // t. At most one state changes per step, however far t has passed the End.
  bool Step(float t, const QX_TimeLineControl& timeline);

  const AnimationState& Current() const { return *states_[current_]; }
  AnimationState& State(size_t index) { return *states_[index]; }

  float lastTime = 0;
  float objectTime = 0;
  bool running = true;

 private:
  std::array<std::unique_ptr<AnimationState>, 4> states_;
  size_t current_ = 0;
};

}  // namespace gk
