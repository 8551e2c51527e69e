/*
 * Turns Angle in degrees into the unit vector Direction that the direction-driven effects read. It
 * recomputes Direction on construction, on copying, and whenever UpdateDirection is called through
 * the listener.
 */
#include "effects/QX_DirectionBased.h"

#include <cmath>

#include "params/ParamIO.h"
#include "platform/math/Angle.h"

namespace gk {

QX_DirectionBased::QX_DirectionBased() {
  recordVersion = 1;
  UpdateDirection();
}

// The listener is left out of this list, so its default initializer binds a new one to this
// object's Angle. Direction is not copied either, which is why it is recomputed in the body.
QX_DirectionBased::QX_DirectionBased(const QX_DirectionBased& other)
    : QX_FX_Constructor(other),
      Distance(other.Distance),
      Angle(other.Angle),
      directionRecordVersion(other.directionRecordVersion) {
  UpdateDirection();
}

void QX_DirectionBased::UpdateDirection() {
  const float angle = Radians(static_cast<float>(Angle.value));
  Direction[0] = std::cos(angle);
  Direction[1] = -std::sin(angle);
}

void QX_DirectionBased::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Distance", Distance);
  TransferSetValue(io, "Angle", Angle);
  TransferFXRecord(io);
}

void QX_DirectionBased::TransferDirectionRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_DirectionBased", directionRecordVersion,
                 [&](uint32_t v) { QX_DirectionBased::TransferBody(io, v); });
}

}  // namespace gk
