#include "particles/QX_GlowEffectCtrl.h"

#include "document/FieldIO.h"
#include "params/ParamIO.h"
#include "particles/EffectDrawing.h"
#include "particles/SpriteGeometry.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/PictureScissor.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"

namespace gk {

using namespace gfx;

QX_GlowEffectCtrl::QX_GlowEffectCtrl() = default;
QX_GlowEffectCtrl::QX_GlowEffectCtrl(const QX_GlowEffectCtrl& other) = default;
QX_GlowEffectCtrl::~QX_GlowEffectCtrl() = default;

std::unique_ptr<QX_ABObj> QX_GlowEffectCtrl::CreateRenderObject() {
  FileVersion1Textures();
  std::unique_ptr<QX_ABObj_Constructor> copy = Clone();
  auto* glow = dynamic_cast<QX_GlowEffectCtrl*>(copy.get());
  if (!glow) return nullptr;
  copy.release();
  return std::make_unique<QX_GlowingObj>(std::unique_ptr<QX_GlowEffectCtrl>(glow));
}

void QX_GlowEffectCtrl::LoadEffect() {
  QX_FXParticleSystemCtrl::LoadEffect();
  glowTexture = GetTextureSet(secondTexture.key).Current();
  spriteTexture = GetTextureSet(texture.key).Current();
}

void QX_GlowEffectCtrl::TransferBody(FieldIO& io, uint32_t) {
  TransferValue(io, "GlowColour", glowColour);
  TransferSetValue(io, "GlowStrength", glowStrength);
  TransferFXRecord(io);
}

void QX_GlowEffectCtrl::TransferGlowRecord(FieldIO& io) {
  TransferRecord(io, "base", u"QX_GlowEffectCtrl", glowVersion_,
                 [&](uint32_t v) { QX_GlowEffectCtrl::TransferBody(io, v); });
}

QX_GlowingObj::QX_GlowingObj(std::unique_ptr<QX_GlowEffectCtrl> owner)
    : QX_ABObj(std::move(owner)), system(static_cast<QX_GlowEffectCtrl*>(owner_.get())), geometry(*system) {
  system->LoadEffect();
  EnsureGlowTarget();
}

QX_GlowingObj::~QX_GlowingObj() = default;

bool QX_GlowingObj::EnsureGlowTarget() {
  if (glowTargets && glowTargets->Ready()) return true;
  // A pair of the resource table is made again by it after a device reset; one of our own (no table
  // on this device) is tried again here.
  if (!glowTargets || !DeviceResources::Current())
    glowTargets = MakeRenderTargets(kGlowTargetSize, kGlowTargetSize);
  return glowTargets->Ready();
}

const char* QX_GlowingObj::OverTechnique() const {
  return system->blendMode.value == 1 ? "Over_Screen" : "Over_Normal";
}

bool QX_GlowingObj::NeedsSceneTexture() const {
  // An effect that lays the glow over by blending reads nothing of the scene.
  const Effect* effect = system->effect.get();
  return !(effect && effect->HasTechnique(OverTechnique()));
}

void QX_GlowingObj::Advance(float time) {
  system->PreAdvance();
  geometry.AdvanceSprites(time);
  geometry.FillVertices();
}

void QX_GlowingObj::Render(QX_2D_Light& scene) {
  Device* device = CurrentDevice();
  Effect* effect = system->effect.get();
  if (!device || !effect || geometry.TriangleCount() == 0 || !EnsureGlowTarget()) return;

  const float f = system->Timeline().OpacityFactor() * system->glowStrength.Scaled();
  const uint32_t c = system->glowColour.value;
  const float blendColor[4] = {static_cast<float>(c & 0xFF) / 255.0f,
                               static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                               static_cast<float>((c >> 16) & 0xFF) / 255.0f, f};

  // The glow of the sprites, alone, in the glow target.
  const TexturePtr target = glowTargets->Current();
  effect->SetTexture("Texture1", system->glowTexture);
  effect->SetTechnique("Blend_Max");
  SurfacePtr savedTarget, savedDepth, level;
  device->GetRenderTarget(0, &savedTarget);
  device->GetDepthStencilSurface(&savedDepth);
  target->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  device->SetDepthStencilSurface(nullptr);
  scene.PushRenderTarget(target, kPictureCapture);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  DrawColoredIndexedWithEffect(scene, geometry, *effect);
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);
  scene.PopRenderTarget();

  // The glow over the scene drawn so far.
  effect->SetFloatArray("BlendColor", blendColor, 4);
  effect->SetTexture("Texture2", target);
  if (!NeedsSceneTexture()) {
    // Blended over the target, only where the glow is: around the sprites, as far as the glow target's
    // linear filtering reaches (a texel, and a pixel where pixels are larger, with a texel to spare).
    effect->SetTechnique(OverTechnique());
    const float texelX = static_cast<float>(scene.ImageWidth()) / static_cast<float>(kGlowTargetSize);
    const float texelY = static_cast<float>(scene.ImageHeight()) / static_cast<float>(kGlowTargetSize);
    const PictureBox glow = SpriteBounds(geometry, geometry.TriangleCount()).Grown(2 * texelX, 2 * texelY);
    if (glow.empty) return DrawSprites(scene);
    ScopedPictureScissor limit(glow, 1.0f);
    DrawPictureQuadWithEffect(scene, pictureQuad, *effect);
  } else {
    effect->SetTechnique(system->blendMode.value == 1 ? "Blend_Screen" : "Blend_Normal");
    effect->SetTexture("Texture1", scene.SceneTextureRef());
    DrawPictureQuadWithEffect(scene, pictureQuad, *effect);
  }
  DrawSprites(scene);
}

void QX_GlowingObj::DrawSprites(QX_2D_Light& scene) {
  Effect* effect = system->effect.get();

  // The sprites themselves.
  effect->SetTechnique("Common");
  effect->SetTexture("Texture1", system->spriteTexture);
  DrawColoredIndexedWithEffect(scene, geometry, *effect);
}

}  // namespace gk
