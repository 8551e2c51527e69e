#pragma once
// Directions from angles in degrees. MediaDirection keeps the two axes of its angle; MediaSector draws
// random unit vectors within a spread around its angle.
#include <array>
#include <cstdint>

#include "params/MediaParam.h"
#include "platform/math/Angle.h"
#include "platform/math/Matrix.h"

namespace gk {

class MediaDirection : public MediaParamT<uint32_t> {
 public:
  explicit MediaDirection(uint32_t degrees = 0);
  MediaDirection(const MediaDirection& other);
  MediaDirection& operator=(const MediaDirection& other);

  // Recomputes the axes from the angle: with a = angle * pi / 180, x axis (cos a, sin a, 0, 0) and
  // y axis (-sin a, cos a, 0, 0), the unit vectors turned by a about z. An owner that changes the
  // angle calls it.
  void UpdateAxes();

  std::array<float, 4> xAxis{};
  std::array<float, 4> yAxis{};
};

class MediaSector {
 public:
  MediaSector() = default;
  MediaSector(uint32_t angleDegrees, uint32_t spreadDegrees) : angle(angleDegrees), spread(spreadDegrees) {}

  // A unit vector: r = RandomRange(-spread, spread) (one draw of the shared random source),
  // theta = (360 - (angle + r)) degrees, result (cos theta, sin theta, 0).
  Vector3 RandomDirection() const;

  MediaParamT<uint32_t> angle;
  MediaParamT<uint32_t> spread;
};

}  // namespace gk
