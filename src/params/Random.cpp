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

float RandomRange(float a, float b) {
  float r = static_cast<float>(Rand15());
  return a + (r / 32767.0f) * (b - a);
}

}  // namespace gk
