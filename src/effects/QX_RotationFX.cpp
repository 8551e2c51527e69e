/*
 * Turns the picture about the centre. Advance turns the clock into RotationAngle. SetParameters
 * builds a 2 × 2 rotation, stretched by the aspect along AxisAngle, and passes it with the centre
 * offset and the mix colour to the rotation effect.
 */
#include "effects/QX_RotationFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/KindEffect.h"
#include "effects/shaders/rotation/RotationKey.h"
#include "params/ParamIO.h"
#include "platform/math/Angle.h"
#include "platform/math/Matrix.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_RotationFX::QX_RotationFX() {
  recordVersion = 1;
  Speed.SetScale(0.005f, 0.0f);
  // Time mode 2 is the default, so "mix_color" stays opaque unless the mode is changed to 1.
  Timeline().timeMode.SetValue(2);
}

void QX_RotationFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Aspect", Aspect);
  TransferSetValue(io, "AxisAngle", AxisAngle);
  TransferSetValue(io, "Reverse", Reverse);
  TransferCentralRecord(io);
}

void QX_RotationFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(effects::kRotationEffectKey);
}

void QX_RotationFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  RotationAngle = (Reverse.value == 0 ? 1.0f : -1.0f) * Speed.time;
}

float QX_RotationFX::AspectFor(const QX_2D_Light& scene) const {
  const float a = Aspect.Scaled();
  // Negative, infinite and NaN factors also fall back to the picture's own aspect.
  if (a > 0 && std::isfinite(a)) return a;
  // A stored aspect of 0 would divide by zero: the rotation then keeps the picture's own aspect.
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // For example, a 1600 × 900 picture gives ≈ 1.78; an empty picture gives 1.
  return w > 0 && h > 0 ? w / h : 1.0f;
}

void QX_RotationFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float a = AspectFor(scene);
  Matrix r = MatrixRotationZ(RotationAngle);
  // Scaling the off-diagonal terms by the aspect keeps the turning shape round on screen, not in
  // texture units.
  r.m[0][1] *= a;
  r.m[1][0] /= a;
  const float axis = Radians(static_cast<float>(AxisAngle.value));
  // Rotating into the axis frame and back puts that stretch along AxisAngle.
  const Matrix m = MatrixRotationZ(-axis) * r * MatrixRotationZ(axis);
  values.Set("coord_transf", {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]});
  const auto center = CenterOnPicture();
  values.Set("offset", {-center[0], -center[1]});
  values.Set("mix_color", {1, 1, 1, Timeline().timeMode.value == 1 ? Timeline().OpacityFactor() : 1.0f});
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_RotationFX, "QX_RotationFX");

}  // namespace gk
