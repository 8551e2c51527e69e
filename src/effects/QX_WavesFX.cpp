/*
 * Draws parallel waves with a common-resource effect. UpdateDirection works out Direction and
 * Normal from Angle and Flip. Both constructors call it, and the two listeners call it again on
 * any change. Each frame, SetParameters passes these vectors to the shader along with the
 * wavelength's reciprocal, the amplitude faded by the timeline, and the clock.
 */
#include "effects/QX_WavesFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "params/ParamIO.h"
#include "platform/math/Angle.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_WavesFX::QX_WavesFX() {
  recordVersion = 1;
  EffectFile.key = CommonResource(77);
  Speed.SetValue(25);
  UpdateDirection();
}

QX_WavesFX::QX_WavesFX(const QX_WavesFX& other)
    : QX_FX_Constructor(other),
      Amplitude(other.Amplitude),
      Wavelength(other.Wavelength),
      Angle(other.Angle),
      Flip(other.Flip) {
  UpdateDirection();
}

void QX_WavesFX::UpdateDirection() {
  // Angle 90 gives θ = 270°, so Direction is (0, −1): up the picture, whose y axis runs down.
  const float theta = Radians(static_cast<float>(360 - static_cast<double>(Angle.value)));
  const float c = std::cos(theta), s = std::sin(theta);
  // Row vectors turned by RotationZ(θ): (x, y) → (x c − y s, x s + y c).
  Direction[0] = c;
  Direction[1] = s;
  // Unflipped, the normal starts as (0, 1); flipped, it starts as (−1, 0). Either way it is then
  // turned by θ, like Direction.
  const float nx = Flip.value != 0 ? -1.0f : 0.0f, ny = Flip.value != 0 ? 0.0f : 1.0f;
  Normal[0] = nx * c - ny * s;
  Normal[1] = nx * s + ny * c;
}

void QX_WavesFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Amplitude", Amplitude);
  TransferSetValue(io, "Wavelength", Wavelength);
  TransferSetValue(io, "Angle", Angle);
  TransferSetValue(io, "Flip", Flip);
  TransferFXRecord(io);
}

void QX_WavesFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  // The crests travel toward Angle (0 right, 90 up): along Direction, which is in picture axes (y down).
  values.Set("direction", {Direction[0], Direction[1]});
  values.Set("direction_n", {Normal[0], Normal[1]});
  values.Set("frequency", {1.0f / Wavelength.Scaled()});
  values.Set("amplitude", {Amplitude.Scaled() * Timeline().OpacityFactor()});
  values.Set("time", {Speed.time * 0.08f});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_WavesFX, "QX_WavesFX");

}  // namespace gk
