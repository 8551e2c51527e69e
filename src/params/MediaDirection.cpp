/*
 * Keeps a direction's axes in step with its angle and draws random directions within a sector.
 */
#include "params/MediaDirection.h"

#include <cmath>

#include "params/Random.h"
#include "platform/math/Angle.h"

namespace gk {

MediaDirection::MediaDirection(uint32_t degrees) : MediaParamT<uint32_t>(degrees) {
  UpdateAxes();
}

MediaDirection::MediaDirection(const MediaDirection& other) : MediaParamT<uint32_t>(other) {
  // The base copy brings only the angle and no listeners, so the axes are recomputed here.
  UpdateAxes();
}

MediaDirection& MediaDirection::operator=(const MediaDirection& other) {
  MediaParamT<uint32_t>::operator=(other);
  UpdateAxes();
  return *this;
}

void MediaDirection::UpdateAxes() {
  float a = Radians(static_cast<float>(value));
  float c = std::cos(a);
  float s = std::sin(a);
  xAxis = {c, s, 0.0f, 0.0f};
  yAxis = {-s, c, 0.0f, 0.0f};
}

Vector3 MediaSector::RandomDirection() const {
  float halfSpread = static_cast<float>(spread.value);
  float r = RandomRange(-halfSpread, halfSpread);
  // Example: angle 90, draw r 0: theta = 270 degrees, giving about (0, −1, 0).
  float theta = Radians(360.0f - (static_cast<float>(angle.value) + r));
  return {std::cos(theta), std::sin(theta), 0.0f};
}

}  // namespace gk
