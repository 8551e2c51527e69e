#pragma once
// Vector arithmetic the scene code shares, on the Vector3 of Matrix.h (which also holds the dot and cross
// products, Vec3Normalize and the transforms by a matrix). Every helper works in single precision,
// component by component in the order written, so that a result is the same to the bit wherever it is
// computed.
#include <cmath>

#include "platform/math/Matrix.h"

namespace gk {

inline Vector3 Vec3Add(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vector3 Vec3Subtract(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vector3 Vec3Scale(const Vector3& v, float factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

// sqrt(x * x + y * y + z * z).
inline float Vec3Length(const Vector3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// a + (b - a) * t: a at t = 0, b at t = 1.
inline Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

}  // namespace gk
