/*
 * Passes the underwater wobble's frequency, amplitude and time to its effect. The frequency is
 * scaled by the picture's aspect so the ripples keep their shape on screen.
 */
#include "effects/QX_UnderwaterFX.h"

#include "document/ClassRegistry.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_UnderwaterFX::QX_UnderwaterFX() {
  recordVersion = 1;
  EffectFile.key = CommonResource(88);
  Speed.SetValue(25);
}

void QX_UnderwaterFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Amplitude", Amplitude);
  TransferSetValue(io, "Period", Period);
  TransferFXRecord(io);
}

void QX_UnderwaterFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // An empty picture falls back to an aspect of 1.
  const float a = h > 0 ? w / h : 1.0f;
  const float period = Period.Scaled();
  // For example, a 1600 × 800 picture gives twice as many waves across as down.
  values.Set("frequency", {a / period, 1.0f / period});
  values.Set("amplitude", {Amplitude.Scaled()});
  values.Set("time", {Speed.time * 0.08f});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_UnderwaterFX, "QX_UnderwaterFX");

}  // namespace gk
