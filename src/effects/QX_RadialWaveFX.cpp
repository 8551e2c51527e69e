/*
 * Sets up the shader values for waves running out from the centre. SetParameters works out the
 * ring spacing, the picture's aspect, the centre, the frequency, and an amplitude that fades with
 * the opacity. The sign of the time decides the direction of travel.
 */
#include "effects/QX_RadialWaveFX.h"

#include "document/ClassRegistry.h"
#include "effects/KindEffect.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_RadialWaveFX::QX_RadialWaveFX() {
  recordVersion = 2;
  EffectFile.key = CommonResource(103);
  Speed.SetValue(50);
}

void QX_RadialWaveFX::TransferBody(FieldIO& io, uint32_t version) {
  // Records older than version 2 leave the four wave parameters at their defaults.
  if (version >= 2) {
    TransferSetValue(io, "Amplitude", Amplitude);
    TransferSetValue(io, "Wavelength", Wavelength);
    TransferSetValue(io, "RingScale", RingScale);
    TransferSetValue(io, "Reverse", Reverse);
  }
  TransferCentralRecord(io);
}

void QX_RadialWaveFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(CommonEffectKey(103));
}

void QX_RadialWaveFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // A ring scale of 0 falls back to 75, which makes the ring factor exactly 1.
  const float rings = RingScale.Scaled() != 0 ? RingScale.Scaled() : 75.0f;
  // For example, an 800 × 600 picture with ring scale 75 gives a vertical factor of 0.75.
  values.Set("bg_scale_factor", {1.0f, (75.0f / rings) * (w > 0 ? h / w : 1.0f)});
  const auto center = CenterOnPicture();
  values.Set("center", {center[0], center[1]});
  // A zero wavelength is replaced so the frequency stays finite.
  const float wavelength = Wavelength.Scaled() != 0 ? Wavelength.Scaled() : 0.001f;
  values.Set("frequency", {1.0f / wavelength});
  values.Set("amplitude", {Amplitude.Scaled() * Timeline().OpacityFactor()});
  // Reverse flips the sign of the time, so the waves run into the centre.
  values.Set("time", {Reverse.value != 0 ? Speed.time * 0.08f : Speed.time * -0.08f});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_RadialWaveFX, "QX_RadialWaveFX");

}  // namespace gk
