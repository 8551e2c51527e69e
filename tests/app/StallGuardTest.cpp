// The guard that ends a saver whose main loop is held: input seen during a stall under the saver's own
// rules, and the end of a run that does not finish. The input comes from a fake probe; "leaving" is
// recorded instead of ending the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/saver/StallGuard.h"

namespace gk {
namespace {

// The pointer and keyboard as the test sets them, and how often the guard looked.
class FakeInput {
 public:
  InputProbe Probe() {
    return [this]() -> std::optional<InputSnapshot> {
      std::lock_guard lock(mutex);
      ++looks;
      InputSnapshot seen = now;
      if (drift) now.x += 1;  // the pointer moves between two looks
      changed.notify_all();
      return seen;
    };
  }
  void Set(const InputSnapshot& snapshot, bool moving = false) {
    std::lock_guard lock(mutex);
    now = snapshot;
    drift = moving;
  }
  // Waits until the guard has looked `more` more times.
  void WaitForLooks(int more) {
    std::unique_lock lock(mutex);
    const int target = looks + more;
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return looks >= target; }));
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  InputSnapshot now;
  bool drift = false;
  int looks = 0;
};

class Leaving {
 public:
  StallGuard::Leave Callback() {
    return [this] {
      std::lock_guard lock(mutex);
      left = true;
      done.notify_all();
    };
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    return done.wait_for(lock, std::chrono::seconds(60), [&] { return left; });
  }
  bool Left() {
    std::lock_guard lock(mutex);
    return left;
  }

 private:
  std::mutex mutex;
  std::condition_variable done;
  bool left = false;
};

// Stalled as soon as the loop misses a beat; looks often.
constexpr StallGuard::Timing kQuick{0.0, 0.01, 0.002, 0.002};

InputSnapshot WithKey(int key) {
  InputSnapshot s;
  s.keys[key / 8] |= static_cast<uint8_t>(1 << (key % 8));
  return s;
}

TEST(StallGuard, InputDuringAStallEndsASaverRun) {
  struct Case {
    const char* what;
    InputSnapshot after;
    bool moving;
  };
  InputSnapshot button;
  button.buttons = 1;
  for (const Case& c : {Case{"a key", WithKey(38), false}, Case{"a button", button, false},
                        Case{"the pointer moving", InputSnapshot{}, true}}) {
    FakeInput input;
    Leaving leaving;
    StallGuard guard(RunMode::Saver, input.Probe(), leaving.Callback(), kQuick);
    guard.Arm();
    input.WaitForLooks(2);  // the stall has begun, with nothing held
    EXPECT_FALSE(leaving.Left()) << c.what;
    input.Set(c.after, c.moving);
    EXPECT_TRUE(leaving.Wait()) << c.what;
  }
}

TEST(StallGuard, WhatIsHeldWhenTheStallBeginsIsNoInput) {
  FakeInput input;
  Leaving leaving;
  InputSnapshot held = WithKey(50);
  held.buttons = 1;
  held.x = 300;
  input.Set(held);
  StallGuard guard(RunMode::Saver, input.Probe(), leaving.Callback(), kQuick);
  guard.Arm();
  input.WaitForLooks(20);
  EXPECT_FALSE(leaving.Left());
  // Five positions more do not end it (the saver's own rule); a sixth does.
  for (int i = 1; i <= 5; ++i) {
    held.x = 300 + i;
    input.Set(held);
    input.WaitForLooks(2);
  }
  EXPECT_FALSE(leaving.Left());
  held.x = 400;
  input.Set(held);
  EXPECT_TRUE(leaving.Wait());
}

TEST(StallGuard, OnlySaverRunsEndOnInput) {
  // A test window or a host's window ends otherwise: the probe is not even asked.
  for (RunMode mode : {RunMode::Test, RunMode::Preview}) {
    FakeInput input;
    Leaving leaving;
    StallGuard guard(mode, input.Probe(), leaving.Callback(), kQuick);
    guard.Arm();
    guard.RequestEnd();
    EXPECT_TRUE(leaving.Wait());  // the end of a run that does not finish still ends it
  }
}

TEST(StallGuard, ARunThatFinishesInItsGraceEndsOnItsOwn) {
  FakeInput input;
  Leaving leaving;
  StallGuard::Timing patient = kQuick;
  patient.graceSeconds = 600;
  {
    StallGuard guard(RunMode::Saver, input.Probe(), leaving.Callback(), patient);
    guard.RequestEnd();
    EXPECT_TRUE(guard.EndRequested());
  }  // the run's clean-up is over: the guard goes without ending anything
  EXPECT_FALSE(leaving.Left());
}

}  // namespace
}  // namespace gk
