/*
 * Keeps the centre point shared by the centred effects in picture pixels, and writes it as its own
 * record ahead of the FX record.
 */
#include "effects/QX_CentralBased.h"

#include "params/ParamIO.h"
#include "scene/ViewState.h"

namespace gk {

QX_CentralBased::QX_CentralBased() {
  recordVersion = 1;
  const SceneMetrics& metrics = CurrentSceneMetrics();
  Center.value = {static_cast<float>(metrics.PictureWidth) * 0.5f,
                  static_cast<float>(metrics.PictureHeight) * 0.5f, 0.0f};
}

void QX_CentralBased::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Center", Center);
  TransferFXRecord(io);
}

void QX_CentralBased::TransferCentralRecord(FieldIO& io) {
  // The qualified call skips virtual dispatch; a plain call would reach the subclass's
  // TransferBody again and recurse.
  TransferRecord(io, "base", u"QX_CentralBased", centralRecordVersion,
                 [&](uint32_t v) { QX_CentralBased::TransferBody(io, v); });
}

std::array<float, 2> QX_CentralBased::CenterOnPicture() const {
  const SceneMetrics& metrics = CurrentSceneMetrics();
  const float pw = static_cast<float>(metrics.PictureWidth), ph = static_cast<float>(metrics.PictureHeight);
  // The metrics are read at call time, so a centre set for one picture size maps to fractions of
  // the current one.
  return {pw > 0 ? Center.value.x / pw : 0.0f, ph > 0 ? Center.value.y / ph : 0.0f};
}

}  // namespace gk
