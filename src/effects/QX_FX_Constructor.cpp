#include "effects/QX_FX_Constructor.h"

#include <random>

#include "document/FieldIO.h"
#include "effects/EffectResources.h"
#include "effects/MaskCoverage.h"
#include "params/ParamIO.h"
#include "scene/QX_2D_Light.h"
#include "scene/ViewState.h"

namespace gk {

namespace {

Guid FreshGuid() {
  static std::mt19937_64 source{std::random_device{}()};
  const uint64_t a = source(), b = source();
  Guid g;
  g.data1 = static_cast<uint32_t>(a);
  g.data2 = static_cast<uint16_t>(a >> 32);
  g.data3 = static_cast<uint16_t>(((a >> 48) & 0x0FFF) | 0x4000);  // random GUID, version 4
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(b >> (8 * i));
  // The top two bits 10 mark the standard GUID variant.
  g.data4[0] = static_cast<uint8_t>((g.data4[0] & 0x3F) | 0x80);
  return g;
}

}  // namespace

ResourceKey CommonResource(int64_t id) {
  return {u"common_res.dll", id};
}

QX_FX_Constructor::QX_FX_Constructor() : MaskId(FreshGuid()) {
  recordVersion = 3;
}

QX_FX_Constructor::QX_FX_Constructor(const QX_FX_Constructor& other) = default;

QX_FX_Constructor::~QX_FX_Constructor() = default;

void QX_FX_Constructor::TransferBody(FieldIO& io, uint32_t version) {
  TransferSetValue(io, "Speed", Speed);
  TransferValue(io, "FXMode", FXMode);
  qx_string maskText;
  if (!io.Reading()) maskText = GuidToString(MaskId);
  io.String("MaskId", maskText);
  // Reading parses the text back into MaskId; writing emits the current id as text.
  if (io.Reading()) {
    std::optional<Guid> guid = ParseGuid(maskText);
    if (!guid) io.Fail("malformed mask GUID \"" + ToUtf8(maskText) + "\"");
    MaskId = *guid;
  }
  io.String("MaskName", MaskName);
  io.Byte("MaskFlag", MaskFlag);
  EffectFile.Transfer(io, "EffectFile");
  // A version 1 record carries neither BrushScale nor the version 3 fields, so reading one leaves
  // them as constructed.
  if (version > 1) TransferSetValue(io, "BrushScale", BrushScale);
  if (version > 2) {
    BrushQuad.Transfer(io, "BrushQuad");
    TransferValue(io, "Reserved", Reserved);
  }
  TransferRecord(io, "base", u"QX_ABObj_Constructor", abObjRecordVersion_,
                 [&](uint32_t v) { QX_ABObj_Constructor::TransferBody(io, v); });
}

void QX_FX_Constructor::TransferFXRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_FX_Constructor", fxRecordVersion,
                 [&](uint32_t v) { QX_FX_Constructor::TransferBody(io, v); });
}

std::unique_ptr<QX_ABObj> QX_FX_Constructor::CreateRenderObject() {
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  // Clone returns the base type and the cast checks that it is an effect. Ownership is released
  // into the new pointer only after the cast succeeds, so a failed cast destroys the copy and
  // returns null.
  auto* effect = dynamic_cast<QX_FX_Constructor*>(copy.get());
  if (!effect) return nullptr;
  copy.release();
  return std::make_unique<QX_BrushObj>(std::unique_ptr<QX_FX_Constructor>(effect));
}

void QX_FX_Constructor::LoadEffect(const gfx::TexturePtr& mask) {
  // An empty link leaves Effect null, and Render and the draw helpers then draw nothing.
  Effect = EffectFile.Empty() ? nullptr : GetEffect(EffectFile.key);
  SetMaskTexture(mask);
}

void QX_FX_Constructor::UpdateBrushMesh() {
  const SceneMetrics& metrics = CurrentSceneMetrics();
  const float pw = static_cast<float>(metrics.PictureWidth), ph = static_cast<float>(metrics.PictureHeight);
  std::vector<EffectVertex> vertices;
  for (const auto& corner : BrushQuad.corners) {
    const Vector3& p = corner.value;
    // Example: a picture of 800 × 600 and a corner at (400, 300) give texture coordinates (0.5,
    // 0.5); a zero picture size gives 0.
    vertices.push_back({p.x, p.y, p.z, pw > 0 ? p.x / pw : 0.0f, ph > 0 ? p.y / ph : 0.0f});
  }
  BrushMesh.Set(vertices, {0, 1, 2, 2, 1, 3});  // the corners in triangle-strip order
}

void QX_FX_Constructor::Advance(float t) {
  Speed.AdvanceClock(t);
}

void QX_FX_Constructor::SetMaskTexture(const gfx::TexturePtr& texture) {
  MaskTexture = texture;
  maskStandIn = texture ? nullptr : (maskMissing ? BlackMaskTexture() : WhiteMaskTexture());
  maskFullEverywhere = texture ? MaskIsFullEverywhere(texture) : !maskMissing;
}

const char* QX_FX_Constructor::Technique() const {
  if (maskFullEverywhere) return FXMode.value != 0 ? "MainFXEverywhere" : "MainEverywhere";
  return FXMode.value != 0 ? "MainFX" : "Main";
}

void QX_FX_Constructor::SelectTechnique() {
  if (!Effect) return;
  if (gfx::Failed(Effect->SetTechnique(Technique())))
    Effect->SetTechnique(FXMode.value != 0 ? "MainFX" : "Main");
}

bool QX_FX_Constructor::DrawsOpaqueOverPicture() const {
  // FXMode 0 is required because the FX forms read the scene drawn before; HasTechnique keeps a
  // fallback to plain "Main" from counting.
  return Effect && FXMode.value == 0 && maskFullEverywhere && Effect->HasTechnique("MainEverywhere");
}

void QX_FX_Constructor::ResetMask() {
  MaskTexture.reset();
  maskStandIn.reset();
  MaskId = FreshGuid();
  MaskName.clear();
  MaskFlag = 1;
  maskMissing = false;
  // With maskStandIn cleared and maskMissing false, MaskOrStandIn falls back on the white texture
  // until SetMaskTexture runs again, while fullness stays false.
  maskFullEverywhere = false;
}

void QX_FX_Constructor::SetParameters(EffectValues& values, const QX_2D_Light& scene) const {
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // Example: an 800 × 600 image with s = 0.5 gives k = 2 and Scale (2.667, 2); a zero height takes
  // the aspect as 1.
  const float a = h > 0 ? w / h : 1.0f;
  const float s = BrushScale.Scaled();
  // A brush scale of 0 would divide by zero: the effect is then drawn at scale 1.
  const float k = s != 0 ? 1.0f / s : 1.0f;
  values.Set("Scale", {a * k, k});
}

void QX_FX_Constructor::SetCentredParameters(EffectValues& values, const QX_2D_Light& scene, float centerX,
                                             float centerY) const {
  const float w = static_cast<float>(scene.ImageWidth()), h = static_cast<float>(scene.ImageHeight());
  // Unlike SetParameters, both sides must be positive for the aspect, and Center divides by the
  // SceneMetrics picture size rather than the scene's image size.
  const float a = h > 0 && w > 0 ? w / h : 1.0f;
  const float s = BrushScale.Scaled() != 0 ? BrushScale.Scaled() : 1.0f;
  values.Set("Scale", {a / s, 1 / s, s / a, s});
  const SceneMetrics& metrics = CurrentSceneMetrics();
  const float pw = static_cast<float>(metrics.PictureWidth), ph = static_cast<float>(metrics.PictureHeight);
  values.Set("Center", {pw > 0 ? centerX / pw : 0.0f, ph > 0 ? centerY / ph : 0.0f});
}

gfx::TexturePtr QX_FX_Constructor::MaskOrStandIn() const {
  if (MaskTexture) return MaskTexture;
  if (maskStandIn) return maskStandIn;
  // Reached when both are null, as after ResetMask.
  return maskMissing ? BlackMaskTexture() : WhiteMaskTexture();
}

void QX_FX_Constructor::BindShared(QX_2D_Light& scene) {
  Effect->SetTexture("Mask", MaskOrStandIn());
  Effect->SetTexture("Background", scene.SceneTextureRef());
}

void QX_FX_Constructor::Render(QX_2D_Light& scene) {
  if (!Effect) return;
  EffectValues values;
  SetParameters(values, scene);
  values.ApplyTo(*Effect);
  SetTextures(*Effect);
  DrawOverPicture(scene);
}

void QX_FX_Constructor::DrawOverPicture(QX_2D_Light& scene) {
  if (!Effect) return;
  SelectTechnique();
  BindShared(scene);
  DrawQuadWithEffect(pictureQuad.For(scene.ImageWidth(), scene.ImageHeight()), *Effect);
}

void QX_FX_Constructor::DrawBrush(QX_2D_Light& scene) {
  if (!Effect) return;
  BindShared(scene);
  SelectTechnique();
  if (FXMode.value == 0) {
    DrawIndexedWithEffect(BrushMesh, *Effect);
  } else {
    DrawQuadWithEffect(pictureQuad.For(scene.ImageWidth(), scene.ImageHeight()), *Effect);
  }
}

QX_BrushObj::QX_BrushObj(std::unique_ptr<QX_FX_Constructor> owner) : QX_ABObj(std::move(owner)) {
  QX_FX_Constructor& effect = Effect();
  gfx::TexturePtr mask = GetGuidTexture(effect.MaskId);
  effect.SetMaskMissing(mask == nullptr);
  effect.LoadEffect(mask);
}

bool QX_BrushObj::HidesPicture() const {
  // A disabled object never hides the picture, whatever its effect reports.
  return Enabled() && Effect().HidesPicture();
}

bool QX_BrushObj::NeedsSceneTexture() const {
  return Effect().FXMode.value != 0 && Enabled() && Effect().Effect != nullptr;
}

}  // namespace gk
