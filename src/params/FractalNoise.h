#pragma once
// The one-dimensional noise that makes lights flicker and moves tremble, and the swing that turns a wave
// value into a value between two stored amplitudes.

namespace gk {

// Smooth value noise summed over `octaves` octaves: octave k adds persistence^k × Noise(2^k × x / scale).
// Noise(y) eases with a cosine from the lattice value V(i) to V(i + 1) between the whole numbers i and
// i + 1; the lattice values lie in (−1, 1]. A pure function of its arguments, worked in double precision.
float FractalNoise(double x, double scale, double persistence, int octaves);

// The lattice value at i, in (−1, 1].
double NoiseLattice(int i);

// A wave value w in [−1, 1] swung between the amplitudes: A at w = 1, −B at w = −1.
inline float Swing(float w, float a, float b) {
  return w * (a + b) * 0.5f + (a - b) * 0.5f;
}

}  // namespace gk
