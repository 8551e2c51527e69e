#pragma once
// The one random source of the whole program: the classic 32-bit linear-congruential generator.
// state = state * 214013 + 2531011 (mod 2^32); each call returns bits 16..30 of the new state.
// The state starts at 1 on every thread; SeedRandom puts it back to a known value so that a render
// can be repeated pixel for pixel.
#include <cstdint>

namespace gk {

// Sets the generator's state. SeedRandom(1) restores the state a thread starts with.
void SeedRandom(uint32_t seed);

// A value from 0 to 32767.
int Rand15();

// Rand15() / 32767 in single precision: a uniform float from 0 to 1, both ends included; one draw.
float RandomUnit();

// A uniform float between a and b, both ends included: a + RandomUnit() * (b - a),
// in single precision. An empty interval (a == b) gives a, and still uses one draw.
float RandomRange(float a, float b);

}  // namespace gk
