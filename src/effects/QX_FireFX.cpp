#include "effects/QX_FireFX.h"

#include "document/ClassRegistry.h"
#include "effects/BrushGrid.h"
#include "effects/EffectResources.h"
#include "effects/KindEffect.h"
#include "params/ParamIO.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace gk {

QX_FireFX::QX_FireFX() {
  recordVersion = 3;
  EffectFile.key = CommonResource(92);
  Speed.SetScale(0.02f, 0.0f);
  Speed.SetValue(50);
  FirePattern.key = CommonResource(93);
  FireNoise.key = CommonResource(8);
}

void QX_FireFX::TransferBody(FieldIO& io, uint32_t version) {
  if (version >= 2) {
    if (version == 2) BrushQuad.Transfer(io, "BrushQuad");
    TransferSetValue(io, "FireColor1", FireColor1);
    TransferSetValue(io, "FireColor2", FireColor2);
    TransferSetValue(io, "FireOption", FireOption);
    FirePattern.Transfer(io, "FirePattern");
    FireNoise.Transfer(io, "FireNoise");
    if (version == 2) TransferValue(io, "Reserved", Reserved);
    TransferSetValue(io, "Density", Density);
    TransferSetValue(io, "Brightness", Brightness);
    TransferSetValue(io, "TextureSpan", TextureSpan);
  }
  TransferFXRecord(io);
}

void QX_FireFX::LoadEffect(const gfx::TexturePtr& mask) {
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(CommonEffectKey(92));
  PatternTexture = FirePattern.Empty() ? nullptr : GetTextureSet(FirePattern.key).Current();
  NoiseTexture = FireNoise.Empty() ? nullptr : GetTextureSet(FireNoise.key).Current();
  // Without its pictures the fire still burns: an even pattern shaped by the noise alone, over our
  // own noise.
  if (!PatternTexture) PatternTexture = WhiteMaskTexture();
  if (!NoiseTexture) NoiseTexture = gk::NoiseTexture();
  UpdateBrushMesh();
}

void QX_FireFX::UpdateBrushMesh() {
  // A span of 0 would put the pattern infinitely often across the brush: it is then spread once.
  const float span = TextureSpan.Scaled() > 0 ? TextureSpan.Scaled() : 1.0f;
  BuildBrushGrid(BrushMesh, BrushQuad, 8, GridCoordinates::Brush, 1.0f / span, 1.0f);
}

void QX_FireFX::NoiseOffsets(EffectValues& values) const {
  const float clock = Speed.time;
  values.Set("c11", {0.0f, 1.3f * clock});
  values.Set("c12", {0.0f, 2.1f * clock});
  values.Set("c13", {0.0f, 2.3f * clock});
}

void QX_FireFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  NoiseOffsets(values);
  const ViewState& view = CurrentViewState();
  if (view.PicturePosition == kPictureCapture)
    values.Set("bg_scale_factor", {1.0f, 1.0f});
  else
    values.Set("bg_scale_factor", {view.RatioX, view.RatioY});
  const auto cool = FireColor2.ToFloat3(), hot = FireColor1.ToFloat3();
  values.Set("ColorK1", {cool[0], cool[1], cool[2]});
  values.Set("ColorK2", {hot[0] - cool[0], hot[1] - cool[1], hot[2] - cool[2]});
  const float alpha = Timeline().OpacityFactor();
  values.Set("Brightness", {Brightness.Scaled() * alpha * alpha});
  values.Set("Density", {alpha * (Density.Scaled() + 1.0f) - 1.0f});
  // How far u runs across the brush, so that the flames can die down towards its sides.
  values.Set("TextureSpan", {TextureSpan.Scaled() > 0 ? TextureSpan.Scaled() : 1.0f});
}

void QX_FireFX::SetTextures(gfx::Effect& effect) const {
  effect.SetTexture("Noise", NoiseTexture);
  effect.SetTexture("Pattern", PatternTexture);
}

void QX_FireFX::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  // The fire draws only inside its quad: an effect that took the capture hands the rest of the scene
  // on unchanged.
  if (FXMode.value != 0) DrawOverPicture(scene);
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  Effect->SetMatrix("ViewProj", CurrentViewState().PictureViewProjection());
  BindShared(scene);
  Effect->SetTechnique("Main");
  DrawIndexedWithEffect(BrushMesh, *Effect);
}

void QX_FireFX::DrawAsEffect(const gfx::VertexBufferPtr& quad) {
  if (!Effect) return;
  EffectValues values;
  NoiseOffsets(values);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  Effect->SetMatrix("ViewProj", CurrentViewState().PictureViewProjection());
  Effect->SetTechnique("AsEffect");
  DrawQuadWithEffect(quad, *Effect);
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_FireFX, "QX_FireFX");

}  // namespace gk
