/*
 * Registers the cloud effect. LoadEffect picks the cloud frames, the registered cloud
 * implementation and the brush grid; UpdateBrushMesh also derives MaskTexShift so the effect can
 * reach the mask from brush coordinates. SetParameters turns the settings, the clock and Direction
 * into values, and Render binds its own three textures and draws either the brush mesh or the
 * picture quad.
 */
#include "effects/QX_CloudFX.h"

#include "document/ClassRegistry.h"
#include "effects/BrushGrid.h"
#include "effects/EffectResources.h"
#include "effects/KindEffect.h"
#include "effects/shaders/cloud/CloudKey.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"
#include "scene/ViewState.h"

namespace gk {

QX_CloudFX::QX_CloudFX() {
  recordVersion = 1;
  Speed.SetScale(0.001f, 0.0f);
  BrushScale.SetScale(0.008f, 0.0f);
}

void QX_CloudFX::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "CloudColor1", CloudColor1);
  TransferSetValue(io, "CloudColor2", CloudColor2);
  CloudImage.Transfer(io, "CloudImage");
  CloudImage2.Transfer(io, "CloudImage2");
  TransferSetValue(io, "Threshold", Threshold);
  TransferSetValue(io, "Density", Density);
  io.BeginGroup("SkyPerspective");
  TransferSetValue(io, "PerspDepth", PerspDepth);
  TransferSetValue(io, "PerspHeight", PerspHeight);
  TransferSetValue(io, "PerspShift", PerspShift);
  TransferSetValue(io, "PerspFlip", PerspFlip);
  TransferSetValue(io, "PerspFifth", PerspFifth);
  TransferSetValue(io, "PerspSixth", PerspSixth);
  io.EndGroup();
  TransferDirectionRecord(io);
}

void QX_CloudFX::LoadEffect(const gfx::TexturePtr& mask) {
  // An empty CloudImage link skips the lookup and goes straight to the fallback below.
  CloudFrames = CloudImage.Empty() ? TextureSet{} : GetTextureSet(CloudImage.key);
  // Without a cloud image of its own the sky gets the built-in grey noise as clouds.
  if (CloudFrames.Empty()) CloudFrames = GetTextureSet(CommonResource(8));
  QX_FX_Constructor::LoadEffect(mask);
  Effect = KindEffect(effects::kCloudEffectKey);
  UpdateBrushMesh();
}

void QX_CloudFX::UpdateBrushMesh() {
  BuildBrushGrid(BrushMesh, BrushQuad, 2, GridCoordinates::Brush);
  const SceneMetrics& metrics = CurrentSceneMetrics();
  // A zero picture size is taken as 1, so the shifts below never divide by zero.
  const float pw = metrics.PictureWidth > 0 ? static_cast<float>(metrics.PictureWidth) : 1.0f;
  const float ph = metrics.PictureHeight > 0 ? static_cast<float>(metrics.PictureHeight) : 1.0f;
  const auto& c = BrushQuad.corners;
  // Example: picture 800 × 600, corner 0 at (100, 50), corner 2 at (500, 50), corner 3 at (500,
  // 350) gives (0.5, 0.125, 0.5, 0.083): width and left edge, then height and top edge, as picture
  // fractions.
  MaskTexShift[0] = (c[2].value.x - c[0].value.x) / pw;
  MaskTexShift[1] = c[0].value.x / pw;
  MaskTexShift[2] = (c[3].value.y - c[2].value.y) / ph;
  MaskTexShift[3] = c[0].value.y / ph;
}

void QX_CloudFX::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  QX_FX_Constructor::SetParameters(values, scene);
  values.Set("Threshold", {Threshold.Scaled()});
  values.Set("Density", {Density.Scaled()});
  const auto k1 = CloudColor1.ToFloat3(), k2 = CloudColor2.ToFloat3();
  values.Set("ColorK1", {k1[0], k1[1], k1[2]});
  values.Set("ColorK2", {k2[0], k2[1], k2[2]});
  const float clock = Speed.time;
  // With Angle 90, Direction is (0, −1) and Velocity is (0, clock), growing as the clock runs.
  values.Set("Velocity", {-Direction[0] * clock, -Direction[1] * clock});
  values.Set("mask_tex_shift", {MaskTexShift[0], MaskTexShift[1], MaskTexShift[2], MaskTexShift[3]});
  // A depth factor of 0 cannot be had from a stored value (its offset is 1), but is read as 1 all the same.
  const float b = PerspDepth.Scaled() != 0 ? PerspDepth.Scaled() : 1.0f;
  const float c = PerspHeight.Scaled();
  const bool flip = PerspFlip.value != 0;
  // Example: depth 2 and height 0.5 give PX_Transform 0.5, PY_TransformH 1.25 and PY_TransformZ
  // 0.5; depth 1 makes PX_Transform 0.
  values.Set("PX_Transform", {(b - 1) / b});
  values.Set("PY_TransformH", {c / b + 1});
  values.Set("PY_TransformZ", {c});
  // PerspFlip turns the y scale to −1 and the last value to 1.
  values.Set("tex_shift", {1.0f, flip ? -1.0f : 1.0f, -PerspShift.Scaled(), flip ? 1.0f : 0.0f});
}

void QX_CloudFX::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  // Binds its textures itself rather than through BindShared, because "Background" here is the
  // clouds and the captured scene goes to "Scene".
  Effect->SetTexture("Mask", MaskOrStandIn());
  gfx::TexturePtr clouds = CloudFrames.Current();
  Effect->SetTexture("Background", clouds ? clouds : NoiseTexture());
  Effect->SetTexture("Scene", scene.SceneTextureRef());
  SelectTechnique();
  if (FXMode.value == 0) {
    DrawIndexedWithEffect(BrushMesh, *Effect);
  } else {
    DrawQuadWithEffect(pictureQuad.For(scene.ImageWidth(), scene.ImageHeight()), *Effect);
  }
}

GK_REGISTER_CLASS(QX_ABObj_Constructor, QX_CloudFX, "QX_CloudFX");

}  // namespace gk
