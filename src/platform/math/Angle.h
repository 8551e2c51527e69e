#pragma once
// Angles: the document stores degrees, the matrices take radians, with pi as the single-precision
// 3.1415927.

namespace gk {

inline constexpr float kPi = 3.1415927f;

// degrees * pi / 180 in single precision. (degrees * 2 * pi / 360 gives the same bits: doubling is exact.)
constexpr float Radians(float degrees) {
  return degrees * kPi / 180.0f;
}

}  // namespace gk
