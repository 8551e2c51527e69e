// The application clock of a saver run: float seconds since the run started, and the time since the
// previous frame. The saver reads the monotonic clock; tests and the headless renderer give their own
// readings.
#pragma once

namespace gk {

class ApplicationClock {
 public:
  // Seconds of the monotonic clock.
  static double MonotonicSeconds();

  // Time 0 is now; the first Elapsed is measured from here too.
  void Start(double now);
  void Start() { Start(MonotonicSeconds()); }

  // Seconds since Start.
  float Time(double now) const { return static_cast<float>(now - base); }
  float Time() const { return Time(MonotonicSeconds()); }

  // Seconds since the previous Elapsed (or since Start).
  float Elapsed(double now);
  float Elapsed() { return Elapsed(MonotonicSeconds()); }

 private:
  double base = 0;
  double last = 0;
};

// Each frame reads time and elapsed once, before any screen is drawn.
struct FrameTime {
  float time = 0;
  float elapsed = 0;
};

inline FrameTime ReadFrameTime(ApplicationClock& clock, double now) {
  return FrameTime{clock.Time(now), clock.Elapsed(now)};
}

// The saver sleeps this long before every frame, which keeps its processor load low.
constexpr int kFrameSleepMilliseconds = 30;

}  // namespace gk
