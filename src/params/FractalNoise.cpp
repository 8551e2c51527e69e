#include "params/FractalNoise.h"

#include <cmath>
#include <cstdint>

#include "platform/math/Angle.h"

namespace gk {

double NoiseLattice(int i) {
  // Wrapping 32-bit integer arithmetic throughout.
  const uint32_t u = static_cast<uint32_t>(i);
  const uint32_t n = u ^ (u << 13);
  const uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(h) / 1073741824.0;
}

namespace {

double SmoothNoise(double y) {
  // Beyond what a 32-bit lattice index holds the noise has no more detail: clamp, never overflow.
  constexpr double kLimit = 2147483000.0;
  if (!(y == y)) y = 0;  // NaN
  y = std::fmax(-kLimit, std::fmin(kLimit, y));
  const int i = static_cast<int>(y);  // toward zero
  const double f = y - i;
  const double w = (1.0 - std::cos(f * kPi)) * 0.5;
  return NoiseLattice(i) * (1.0 - w) + NoiseLattice(i + 1) * w;
}

}  // namespace

float FractalNoise(double x, double scale, double persistence, int octaves) {
  double sum = 0.0, amplitude = 1.0, frequency = 1.0;
  for (int k = 0; k < octaves; ++k) {
    sum += amplitude * SmoothNoise(frequency * x / scale);
    amplitude *= persistence;
    frequency *= 2.0;
  }
  return std::isfinite(sum) ? static_cast<float>(sum) : 0.0f;
}

}  // namespace gk
