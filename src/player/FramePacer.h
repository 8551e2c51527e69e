// When the next frame starts. The classic loop sleeps a fixed time before every frame, whatever the
// frame itself took; the paced loop aims at a target rate: it waits until the next frame's moment on a
// fixed grid, so that slow and fast frames even out, and a frame that comes late moves the grid instead
// of racing to catch up.
#pragma once

#include <cstdint>

namespace gk {

class FramePacer {
 public:
  // The rates a show may be paced at; 0 keeps the classic loop.
  static constexpr std::uint32_t kMaxFramesPerSecond = 240;
  static constexpr double kClassicSleepSeconds = 0.030;

  // framesPerSecond 0 (or anything above kMaxFramesPerSecond): the classic fixed sleep.
  explicit FramePacer(std::uint32_t framesPerSecond = 0);

  bool Paced() const { return period > 0; }
  std::uint32_t FramesPerSecond() const { return framesPerSecond; }

  // Seconds to wait before the frame that is about to start, given the monotonic clock now. Call once
  // per frame, right before waiting; the frame then starts at now + the result.
  double WaitBefore(double now);

 private:
  std::uint32_t framesPerSecond = 0;
  double period = 0;
  double next = 0;
  bool started = false;
};

// A stored or given rate read as a pacing choice: 0 and anything outside 1..kMaxFramesPerSecond mean the
// classic loop.
std::uint32_t PacedRate(std::uint64_t value);

}  // namespace gk
