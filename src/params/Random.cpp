/*
 * Keeps one generator state per thread, so seeding or drawing on one thread leaves every other
 * thread's sequence unchanged.
 */
#include "params/Random.h"

namespace gk {

namespace {
thread_local uint32_t randomState = 1;
}

void SeedRandom(uint32_t seed) {
  randomState = seed;
}

int Rand15() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

float RandomUnit() {
  return static_cast<float>(Rand15()) / 32767.0f;
}

float RandomRange(float a, float b) {
  return a + RandomUnit() * (b - a);
}

}  // namespace gk
