#pragma once
// Three float32 (x, y, z): the value of point and corner parameters, and the direction a sector draws.
namespace gk {

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const Vector3&) const = default;
};

}  // namespace gk
