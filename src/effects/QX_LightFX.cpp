/*
 * Pulse helpers shared by both light objects, plus each light's record transfer, effect loading
 * and shader values. SetParameters turns the clock in Speed.time into a brightness with the pulse
 * helpers, then scales it by Intensity and by the object's opacity. QX_LightFX_II's Render hands
 * that value, the mask and the scene texture to the effect. It then draws the picture quad once,
 * or twice when the effect took the capture.
 */
#include "effects/QX_LightFX.h"

#include <cmath>
#include <string>

#include "document/ClassRegistry.h"
#include "effects/BrushGrid.h"
#include "effects/KindEffect.h"
#include "params/FractalNoise.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"

namespace gk {

namespace {

// Shifting and halving the sine brings it into 0 to 1, with a period of 2π / 0.2 ≈ 31.4 clock
// units: clock 0 gives 0.5, and clock ≈ 7.85 gives 1.
float SmoothPulse(float clock) {
  return (std::sin(clock * 0.2f) + 1.0f) * 0.5f;
}
// The comparison is strict, so the light is on only for the half of each period where the sine is
// positive (clock 0 to ≈ 15.7) and off at exactly one half.
float Blink(float clock) {
  return SmoothPulse(clock) > 0.5f ? 1.0f : 0.0f;
}
// The noise is read at ten times the clock's rate, then shifted and halved in the same way as the
// smooth pulse.
float Flicker(float clock) {
  return (FractalNoise(clock * 10.0, 75.0, 0.5, 2) + 1.0f) * 0.5f;
}

}  // namespace

// This numbering differs from QX_LightFX_II's switch: negative modes also pulse smoothly here.
float LightPulse(int32_t mode, float clock) {
  if (mode >= 2) return Flicker(clock);
  return mode == 1 ? Blink(clock) : SmoothPulse(clock);
}

// ---- QX_LightFX ----

QX_LightFX::QX_LightFX() {
  recordVersion = 1;
  EffectFile.key = CommonResource(76);
  Speed.SetValue(40);
}

// The version is ignored: every record carries both fields in this order.
void QX_LightFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Intensity", Intensity);
  TransferSetValue(io, "LightMode", LightMode);
  TransferFXRecord(io);
}

void QX_LightFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  // The base loads the mask first; the effect is then replaced by the common light effect,
  // whatever EffectFile names.
  Effect = KindEffect(CommonEffectKey(76));
}

void QX_LightFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  const float a = LightPulse(LightMode.value, Speed.time);
  // For example, a pulse of 0.5 at full opacity halves Intensity's scaled value.
  values.Set("multiplier", {Intensity.Scaled() * a * Timeline().OpacityFactor()});
}

// ---- QX_LightFX_II ----

QX_LightFX_II::QX_LightFX_II() {
  recordVersion = 1;
  EffectFile.key = CommonResource(76);
}

void QX_LightFX_II::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Intensity", Intensity);
  TransferSetValue(io, "LightMode", LightMode);
  TransferSetValue(io, "BlendMode", BlendMode);
  TransferSetValue(io, "LightColor", LightColor);
  TransferFXRecord(io);
}

void QX_LightFX_II::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(CommonEffectKey(76));
  BuildBrushGrid(BrushMesh, BrushQuad, 2, GridCoordinates::Picture);
}

void QX_LightFX_II::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  const float clock = Speed.time;
  // Mode 0 and any unlisted mode keep a steady brightness of 1.
  float a = 1.0f;
  switch (LightMode.value) {
    case 1:
      a = SmoothPulse(clock);
      break;
    case 2:
      a = Blink(clock);
      break;
    case 3:
      a = Flicker(clock);
      break;
    default:
      break;
  }
  a *= Timeline().OpacityFactor();
  const auto colour = LightColor.ToFloat3();
  // The colour's own channels stay as they are; only alpha carries the brightness.
  values.Set("BlendColor", {colour[0], colour[1], colour[2], Intensity.Scaled() * a});
}

const char* QX_LightFX_II::BlendTechnique(int32_t mode) {
  switch (mode) {
    case 0:
      return "Blend_Normal";
    case 1:
      return "Blend_Screen";
    case 2:
      return "PS_ColorDodge";
    case 3:
      return "Blend_Sum";
    default:
      return nullptr;
  }
}

void QX_LightFX_II::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  Effect->SetTexture("Texture2", MaskOrStandIn());
  Effect->SetTexture("Texture1", scene.SceneTextureRef());
  // An unknown blend mode keeps the technique the effect last drew a blend with; an effect instance
  // that never drew one (or last drew the other light's picture) blends normally.
  std::string technique;
  if (const char* named = BlendTechnique(BlendMode.value))
    technique = named;
  else {
    technique = std::string(Effect->GetTechnique());
    if (technique != "Blend_Normal" && technique != "Blend_Screen" && technique != "PS_ColorDodge" &&
        technique != "Blend_Sum")
      technique = "Blend_Normal";
  }
  // The quad is fetched for the scene's current picture size.
  const gfx::VertexBufferPtr& quad = pictureQuad.For(scene.ImageWidth(), scene.ImageHeight());
  // The blends lay the colour over what the target holds. An effect that took the capture first puts
  // the captured scene back, as it is.
  if (FXMode.value != 0) {
    // The blends lay their colour over what the target already holds, so the scene is copied back
    // first.
    Effect->SetTechnique("SceneCopy");
    DrawQuadWithEffect(quad, *Effect);
  }
  Effect->SetTechnique(technique);
  DrawQuadWithEffect(quad, *Effect);
}

// The registered names match the ClassName strings.
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_LightFX, "QX_LightFX");
GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_LightFX_II, "QX_LightFX_II");

}  // namespace gk
