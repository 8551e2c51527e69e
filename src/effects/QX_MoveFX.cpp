/*
 * Shifts the picture along the effect's direction. Advance turns the clock into a wave, swings it
 * between Distance and Distance2, and stores the result in MoveOffset. SetParameters then passes
 * MoveOffset to the effect as "Direction".
 */
#include "effects/QX_MoveFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/KindEffect.h"
#include "params/FractalNoise.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_MoveFX::QX_MoveFX() {
  recordVersion = 2;
  EffectFile.key = CommonResource(91);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
  Distance.SetScale(0.0002f, 0.0f);
  Distance.SetValue(50);
}

void QX_MoveFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "MoveMode", MoveMode);
  // Only version-2 records store Distance2.
  if (version >= 2) TransferSetValue(io, "Distance2", Distance2);
  TransferDirectionRecord(io);
  // This runs only when reading, after the direction record has set Distance, so Distance2 copies
  // the value that was just loaded.
  if (version < 2 && io.Reading()) {
    // An older move swings evenly: as far back as forth.
    Distance2.SetScale(Distance.Scale(), Distance.Offset());
    Distance2.SetValue(Distance.value);
  }
}

void QX_MoveFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(CommonEffectKey(91));
}

void QX_MoveFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  const float clock = Speed.time;
  // Mode 1 trembles with noise; mode 0 and any other mode follow a sine.
  const float w = MoveMode.value == 1 ? FractalNoise(clock * 50.0, 75.0, 0.5, 1) : std::sin(clock);
  const float e = -Swing(w, Distance.Scaled(), Distance2.Scaled());
  const float alpha = Timeline().OpacityFactor();
  // An opacity of 0 gives a zero offset, so the picture stands still while the object is hidden.
  MoveOffset[0] = alpha * Direction[0] * e;
  MoveOffset[1] = alpha * Direction[1] * e;
}

void QX_MoveFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  values.Set("Direction", {MoveOffset[0], MoveOffset[1]});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_MoveFX, "QX_MoveFX");

}  // namespace gk
