/*
 * Registers the bend effect. LoadEffect takes the registered bend implementation and builds the
 * grid, and Advance turns the speed clock into BendAngle. Render then hands the centred values to
 * the effect and draws through DrawBrush, so Advance must run before Render for the angle to be
 * current.
 */
#include "effects/QX_BendFX.h"

#include <cmath>

#include "document/ClassRegistry.h"
#include "effects/BrushGrid.h"
#include "effects/KindEffect.h"
#include "effects/shaders/bend/BendKey.h"
#include "params/FractalNoise.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

QX_BendFX::QX_BendFX() {
  recordVersion = 1;
  Speed.SetScale(0.02f, 0.0f);
}

void QX_BendFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Bend1", Bend1);
  TransferSetValue(io, "Bend2", Bend2);
  TransferSetValue(io, "BendAmount", BendAmount);
  TransferSetValue(io, "BendMode", BendMode);
  TransferCentralRecord(io);
}

void QX_BendFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(effects::kBendEffectKey);
  BuildBrushGrid(BrushMesh, BrushQuad, 2, GridCoordinates::Picture);
}

void QX_BendFX::Advance(float t) {
  QX_FX_Constructor::Advance(t);
  const float clock = Speed.time;
  const float e = Swing(std::sin(clock), Bend1.Scaled(), Bend2.Scaled());
  BendAngle = e;
  // In BendMode 1 the angle is scaled by 1 + sin(noise), so it trembles between 0 and twice the
  // swing.
  if (BendMode.value == 1) BendAngle = e + e * std::sin(FractalNoise(clock * 50.0, 75.0, 0.5, 3));
}

void QX_BendFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  // Used instead of the base SetParameters, so "Scale" here is the float4 form.
  SetCentredParameters(values, scene, Center.value.x, Center.value.y);
  values.Set("Angle", {Timeline().OpacityFactor() * BendAngle});
  values.Set("Bend", {BendAmount.Scaled()});
}

void QX_BendFX::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  DrawBrush(scene);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_BendFX, "QX_BendFX");

}  // namespace gk
