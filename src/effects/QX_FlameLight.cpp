#include "effects/QX_FlameLight.h"

#include "document/ClassRegistry.h"
#include "effects/EffectDraw.h"
#include "effects/EffectResources.h"
#include "effects/KindEffect.h"
#include "params/ParamIO.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

namespace {

gfx::VertexBufferPtr MakeQuad() {
  gfx::Device* device = CurrentDevice();
  gfx::VertexBufferPtr buffer;
  if (!device || gfx::Failed(device->CreateVertexBuffer(4 * sizeof(EffectVertex), gfx::D3DUSAGE_WRITEONLY,
                                                        gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX1,
                                                        gfx::D3DPOOL_MANAGED, &buffer)))
    return nullptr;
  return buffer;
}

void FillQuad(const gfx::VertexBufferPtr& buffer, const EffectVertex (&quad)[4]) {
  gfx::FillBuffer(buffer, quad, sizeof quad);
}

}  // namespace

QX_FlameLight::QX_FlameLight() {
  recordVersion = 2;
  Fire.FirePattern.key = CommonResource(7);
  HazeBumpMap.key = CommonResource(62);
  HazeEffectFile.key = CommonResource(63);
}

void QX_FlameLight::TransferBody(FieldIO& io, uint32_t version) {
  TransferValue(io, "ShowFire", ShowFire);
  TransferValue(io, "ShowHaze", ShowHaze);
  TransferValue(io, "FireOffset", FireOffset);
  if (version < 2) TransferSetValue(io, "FireSpeed", Fire.Speed);
  HazeBumpMap.Transfer(io, "HazeBumpMap");
  HazeEffectFile.Transfer(io, "HazeEffectFile");
  TransferSetValue(io, "HazeSpeed", HazeSpeed);
  TransferSetValue(io, "HazeStrength", HazeStrength);
  TransferSetValue(io, "HazeBumpScale", HazeBumpScale);
  if (version < 2) {
    TransferFileLink(io, "Unused1", version1Links_[0]);
    TransferFileLink(io, "Unused2", version1Links_[1]);
  } else {
    TransferItem(io, "Fire", Fire);
  }
  TransferBaseRecord(io);
}

std::array<float, 2> QX_FlameLight::FireBand() const {
  const float h = static_cast<float>(ImageHeight());
  const float k = 1.0f + 0.005f * static_cast<float>(FireOffset.value);
  return {(k - 0.65f) * h, k * h};
}

void QX_FlameLight::Prepare() {
  QX_2D_Light::Prepare();
  fireQuad_ = MakeQuad();
  hazeQuad_ = MakeQuad();
  HazeBumpTexture = HazeBumpMap.Empty() ? nullptr : GetTextureSet(HazeBumpMap.key).Current();
  if (!HazeBumpTexture) HazeBumpTexture = NoiseTexture();  // a shimmer of our own noise
  HazeEffect = KindEffect(CommonEffectKey(63));
  prepared_ = true;
  // Without a haze effect the scene is drawn without capture and without haze.
  if (!HazeEffect) ShowHaze.value = 0;
  UpdateQuads();
  Fire.SetMaskMissing(false);
  Fire.LoadEffect(nullptr);
}

void QX_FlameLight::SetTargetSize(int32_t width, int32_t height) {
  QX_2D_Light::SetTargetSize(width, height);
  UpdateQuads();
}

void QX_FlameLight::UpdateQuads() {
  const uint32_t pw = ImageWidth(), ph = ImageHeight();
  if (!fireQuad_ || !hazeQuad_) return;
  if (pw == quadWidth_ && ph == quadHeight_ && FireOffset.value == quadOffset_) return;
  quadWidth_ = pw;
  quadHeight_ = ph;
  quadOffset_ = FireOffset.value;
  const float w = static_cast<float>(pw), h = static_cast<float>(ph);
  HazeAspect = w > 0 ? h / w : 1.0f;
  FillQuad(hazeQuad_, {{0, h, 0, 0, 1}, {0, 0, 0, 0, 0}, {w, h, 0, 1, 1}, {w, 0, 0, 1, 0}});
  // The flames' texture runs from their top (v 0) to just above their foot (v 0.95).
  const auto band = FireBand();
  FillQuad(
      fireQuad_,
      {{0, band[0], 0, 0, 0}, {w, band[0], 0, 1, 0}, {0, band[1], 0, 0, 0.95f}, {w, band[1], 0, 1, 0.95f}});
}

void QX_FlameLight::Advance(float t) {
  Fire.Advance(t);
  QX_2D_Light::Advance(t);
  if (!HazeEffect) return;
  HazeSpeed.AdvanceClock(t);
  const float clock = HazeSpeed.time;
  HazeEffect->SetFloat("stenght", HazeStrength.Scaled() * 0.05f);
  const float offset[2] = {clock, -clock};
  HazeEffect->SetFloatArray("Offset", offset, 2);
  const float f = HazeBumpScale.Scaled();
  const float scale[2] = {f, HazeAspect * f};
  HazeEffect->SetFloatArray("bump_scale", scale, 2);
}

void QX_FlameLight::DrawBackground(int flag) {
  QX_2D_Light::DrawBackground(0);
  UpdateQuads();
  if (ShowFire.value != 0) Fire.DrawAsEffect(fireQuad_);
}

void QX_FlameLight::DrawBorders(int flag) {
  if (HazeOn()) {
    // The capture holds the finished slide (it may already have ended after the last object). Without
    // capture targets (a device that could not make them) the slide went straight to the screen.
    CaptureTargets& pair = EndSceneCapture(false);
    SetBaseTransforms();
    if (HazeEffect && pair.current) {
      HazeEffect->SetTexture("SceneTex", pair.current);
      HazeEffect->SetTexture("Bumpmap", HazeBumpTexture);
      HazeEffect->SetTechnique("BumpmapDistortLow2");
      DrawQuadWithEffect(hazeQuad_, *HazeEffect);
    }
  }
  if (flag == 0) QX_2D_Light::DrawBorders(0);
}

GK_REGISTER_CLASS(QX_2D_Light, QX_FlameLight, "QX_FlameLight");

}  // namespace gk
