#pragma once
// Helpers for the particle tests: a mirror of the shared random source to compute expected draws, a
// picture size that the tests choose, and timelines set to a known opacity.
#include <cstdint>
#include <optional>

#include "params/QX_TimeLineControl.h"
#include "params/Random.h"
#include "scene/ShowContext.h"

namespace gk::test {

// The same generator as the shared source, stepped on its own.
struct RandomMirror {
  explicit RandomMirror(uint32_t seed) : state(seed) {}
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  float Range(float a, float b) { return a + (static_cast<float>(Next()) / 32767.0f) * (b - a); }
  uint32_t state;
};

// Seeds the shared source and returns a mirror at the same state.
inline RandomMirror Seeded(uint32_t seed) {
  SeedRandom(seed);
  return RandomMirror(seed);
}

// A show whose picture is w × h, current for the length of a test.
class PictureSizeScope {
 public:
  PictureSizeScope(uint32_t w, uint32_t h) {
    context.pictureSize = {w, h};
    scope.emplace(context);
  }

 private:
  ShowContext context;
  std::optional<ShowScope> scope;
};

// The timeline follows one interval from 0 to 10 s with 2 s fades, evaluated at `at` seconds: opacity
// at/2 while fading in, 1 while shown, hidden (opacity 0) after 10 s.
inline void TimelineAt(QX_TimeLineControl& timeline, float at) {
  timeline.mode.value = 2;
  timeline.intervals = {{0.0f, 10.0f, 2.0f, 8.0f}};
  timeline.evalTime = at;
}

}  // namespace gk::test
