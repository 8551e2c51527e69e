/*
 * Registers the swelling effect: Advance turns the speed clock into a signed Expansion, and
 * SetParameters splits it into the effect's swelling and shrinking amplitudes.
 */
#include "effects/QX_ExpandFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/KindEffect.h"
#include "params/FractalNoise.h"
#include "params/ParamIO.h"

namespace gk {

QX_ExpandFX::QX_ExpandFX() {
  recordVersion = 1;
  EffectFile.key = CommonResource(102);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
}

void QX_ExpandFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Expand1", Expand1);
  TransferSetValue(io, "Expand2", Expand2);
  TransferSetValue(io, "ExpandMode", ExpandMode);
  TransferCentralRecord(io);
}

void QX_ExpandFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  // Replaces whatever the base loaded from EffectFile with the registered implementation; the base
  // call is still needed for the mask.
  Effect = KindEffect(CommonEffectKey(102));
}

void QX_ExpandFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  const float clock = Speed.time;
  float w;
  if (ExpandMode.value != 0) {
    w = std::sin(clock);
  } else {
    // Triangle wave: clock 0 gives f 0 and w −1, clock π gives f 0.5 and w 1, and clock 2π is back
    // at −1.
    const float e = static_cast<float>(clock / 6.2831855f);
    float f = e - std::floor(e);
    if (f > 0.5f) f = 1 - f;
    w = (f - 0.25f) * 4;
  }
  Expansion = Timeline().OpacityFactor() * Swing(w, Expand1.Scaled(), Expand2.Scaled());
}

void QX_ExpandFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  // A positive Expansion feeds only the first component; zero or a negative value feeds only the
  // second, as its magnitude.
  if (Expansion > 0)
    values.Set("amplitude", {Expansion, 0.0f});
  else
    values.Set("amplitude", {0.0f, std::fabs(Expansion)});
  const auto center = CenterOnPicture();
  values.Set("center", {center[0], center[1]});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_ExpandFX, "QX_ExpandFX");

}  // namespace gk
