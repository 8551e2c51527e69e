#include "player/FramePacer.h"

namespace gk {

std::uint32_t PacedRate(std::uint64_t value) {
  return value <= FramePacer::kMaxFramesPerSecond ? static_cast<std::uint32_t>(value) : 0;
}

FramePacer::FramePacer(std::uint32_t framesPerSecond) : framesPerSecond(PacedRate(framesPerSecond)) {
  if (this->framesPerSecond > 0) period = 1.0 / this->framesPerSecond;
}

double FramePacer::WaitBefore(double now) {
  if (!Paced()) return kClassicSleepSeconds;
  if (!started) {
    started = true;
    next = now + period;
    return 0;
  }
  const double wait = next - now;
  if (wait > period) {
    // The clock went back (the grid lies further ahead than one period): a new grid from now.
    next = now + period;
    return 0;
  }
  if (wait <= 0) {
    // Late: this frame starts at once, and the grid moves so that the next one gets a whole period
    // (a frame that is always late runs as fast as it can, never in bursts).
    next = wait < -period ? now + period : next + period;
    return 0;
  }
  next += period;
  return wait;
}

}  // namespace gk
