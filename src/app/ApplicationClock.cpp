/*
 * Reads the steady clock as double seconds and keeps the start and previous readings that Time and
 * Elapsed subtract from.
 */
#include "app/ApplicationClock.h"

#include <chrono>

namespace gk {

double ApplicationClock::MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ApplicationClock::Start(double now) {
  base = now;
  last = now;
}

float ApplicationClock::Elapsed(double now) {
  float elapsed = static_cast<float>(now - last);
  last = now;
  return elapsed;
}

}  // namespace gk
