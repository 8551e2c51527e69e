/*
 * Lays moving water over the picture. Both constructors derive the unit Flow vector from
 * WaterAngle, and the private listener rebuilds it whenever that angle changes. LoadEffect picks
 * the bump texture before the base loads. Each frame, Advance turns the clock into the
 * BumpTransform matrix. SetParameters then turns that matrix, Flow, the light and the colour into
 * shader values, and SetTextures binds the chosen texture.
 */
#include "effects/QX_WaterFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/EffectResources.h"
#include "params/ParamIO.h"
#include "platform/math/Angle.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"

namespace gk {

// Flow is derived at the end so that it matches the default WaterAngle of 40 before any change
// notice arrives.
QX_WaterFX::QX_WaterFX() {
  recordVersion = 1;
  EffectFile.key = CommonResource(90);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
  BrushScale.SetValue(30);
  UpdateFlow();
}

QX_WaterFX::QX_WaterFX(const QX_WaterFX& other)
    : QX_FX_Constructor(other),
      Ripple(other.Ripple),
      BumpScale(other.BumpScale),
      Wave2(other.Wave2),
      Wave1(other.Wave1),
      WaterAngle(other.WaterAngle),
      Shadows(other.Shadows),
      LightHeight(other.LightHeight),
      WaterColor(other.WaterColor),
      BumpMap(other.BumpMap.key),
      BumpTexture(other.BumpTexture) {
  // Flow is not copied; the next line rebuilds it from the copied WaterAngle.
  std::copy(std::begin(other.BumpTransform), std::end(other.BumpTransform), BumpTransform);
  UpdateFlow();
}

void QX_WaterFX::UpdateFlow() {
  // WaterAngle is in degrees: at 40, Flow is (cos 40°, sin 40°) ≈ (0.766, 0.643), a unit vector.
  const float angle = Radians(static_cast<float>(WaterAngle.value));
  Flow[0] = std::cos(angle);
  Flow[1] = std::sin(angle);
}

void QX_WaterFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Ripple", Ripple);
  TransferSetValue(io, "BumpScale", BumpScale);
  TransferSetValue(io, "Wave2", Wave2);
  TransferSetValue(io, "Wave1", Wave1);
  TransferSetValue(io, "WaterAngle", WaterAngle);
  TransferSetValue(io, "Shadows", Shadows);
  TransferSetValue(io, "LightHeight", LightHeight);
  TransferSetValue(io, "WaterColor", WaterColor);
  BumpMap.Transfer(io, "BumpMap");
  TransferFXRecord(io);
}

void QX_WaterFX::LoadEffect(const gfx::TexturePtr& mask) {
  BumpTexture = GetTextureSet(BumpMap.key).Current();
  // A show without the tool's bump map still gets moving water from our own noise.
  if (!BumpTexture) BumpTexture = NoiseTexture();
  QX_FX_Constructor::LoadEffect(mask);
}

void QX_WaterFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  // The angle grows 4.5 radians per unit of Speed.time, so at time 2 it is 9 radians.
  const float theta = static_cast<float>(static_cast<float>(Speed.time * 0.5f) * 9.0f);
  const float s = BumpScale.Scaled();
  // The four entries are a row-major rotation by theta, scaled by BumpScale.
  BumpTransform[0] = s * std::cos(theta);
  BumpTransform[1] = -s * std::sin(theta);
  BumpTransform[2] = s * std::sin(theta);
  BumpTransform[3] = s * std::cos(theta);
}

void QX_WaterFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float p = Ripple.Scaled();
  values.Set("BampTrans", {BumpTransform[0], BumpTransform[1], BumpTransform[2], BumpTransform[3]});
  values.Set("P1", {p - 1, -1, p - 1});
  // k = 2 / p − 1 runs away as the ripple goes to 0 and the profile's steepness tends to 1; at p = 1
  // (k = 1) it has no value, and the flanks are drawn upright instead.
  float steepness = 1.0f;
  // For example, p = 0.2 gives k = 9 and a steepness of (3 + 9) / 8 = 1.5. Any p of 1 or more
  // gives k ≤ 1, so the steepness stays 1.
  if (p > 0) {
    const float k = 2.0f / p - 1.0f;
    if (k > 1.0f) steepness = (std::sqrt(k) + k) / (k - 1.0f);
  }
  values.Set("P2", {1, steepness, 1});
  values.Set("Time", {2 * Speed.time});
  const float w1 = Wave1.Scaled(), w2 = Wave2.Scaled();
  values.Set("Direction1", {-Flow[0] * 0.5f / w1, -Flow[1] * 0.5f / w1});
  values.Set("Direction2", {-Flow[0] * 0.5f * w2, -Flow[1] * 0.5f * w2});
  values.Set("Shadows", {Shadows.Scaled()});
  // The light leans along (1, 2) with LightHeight as its height and is normalised: LightHeight 2
  // gives length 3 and Vhalf (1/3, 2/3, 2/3).
  const float lx = 1, ly = 2, lz = LightHeight.Scaled();
  const float length = std::sqrt(lx * lx + ly * ly + lz * lz);
  values.Set("Vhalf", {lx / length, ly / length, lz / length});
  const auto colour = WaterColor.ToFloat3();
  values.Set("Color", {colour[0], colour[1], colour[2]});
}

void QX_WaterFX::SetTextures(gfx::Effect& effect) const {
  effect.SetTexture("BumpMap", BumpTexture);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_WaterFX, "QX_WaterFX");

}  // namespace gk
