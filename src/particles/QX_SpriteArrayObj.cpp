/*
 * Builds the render object of a sprite particle system and draws it. The constructor loads the
 * owner's frame set and overlay texture before the geometry is built. Advance moves the sprites
 * and refills vertices. DrawSpriteBatch draws only the visible runs of sprites, through a coarser
 * soft layer when SoftLayerFactor allows one, and draws the overlay in a second pass. The render
 * states it changes are reset once drawing ends.
 */
#include "particles/QX_SpriteArrayObj.h"

#include <algorithm>
#include <cmath>

#include "params/PictureSize.h"
#include "params/Truncate.h"
#include "particles/QX_ParticleSystemCtrl.h"
#include "particles/SoftSpriteLayer.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

namespace {
// How coarse a layer the batch's sprites may be drawn through (1: straight onto the target).
uint32_t SoftLayerFactor(QX_SpriteArrayObj& batch, const gfx::TexturePtr& texture, uint32_t sprites) {
  // The factor falls back to 1 when the limit is under 2, when there is no device, or when the
  // current render target or its description cannot be had.
  const uint32_t limit = batch.System().SoftLayerLimit();
  gfx::Device* device = CurrentDevice();
  gfx::SurfacePtr target;
  gfx::SurfaceDesc desc;
  if (limit < 2 || !device || gfx::Failed(device->GetRenderTarget(0, &target)) || !target ||
      gfx::Failed(target->GetDesc(&desc)))
    return 1;
  const ParticleGeomArray& geometry = batch.Geometry();
  const Matrix wvp = CurrentViewState().WorldViewProjection(geometry.world);
  uint32_t factor = SoftSpriteLayer::FactorFor(geometry, sprites, texture->Width(), texture->Height(), wvp,
                                               desc.width, desc.height, limit);
  // With an overlay, the factor is the smaller of the two textures' factors, so neither texture is
  // drawn coarser than its own size allows.
  if (const gfx::TexturePtr& overlay = batch.OverlayTexture; overlay && factor > 1)
    factor =
        std::min(factor, SoftSpriteLayer::FactorFor(geometry, sprites, overlay->Width(), overlay->Height(),
                                                    wvp, desc.width, desc.height, limit));
  return factor;
}

// The frame set of the owner's image (a frame-list resource when its TextureSource is 1); its aspect
// sizes the particles.
QX_ParticleSystemCtrl& PrepareOwner(QX_ParticleSystemCtrl& owner, AnimatedTexture& frames) {
  // A TextureSource of 1 selects the frame-list set; any other value selects the plain texture set
  // under the same key.
  const TextureSet& set =
      owner.textureSource == 1 ? GetFrameListSet(owner.texture.key) : GetTextureSet(owner.texture.key);
  frames.Assign(set);
  // The aspect is taken only from a non-empty set with a positive size; otherwise the owner keeps
  // the imageAspect it had.
  if (!set.Empty() && set.width > 0 && set.height > 0) owner.imageAspect = set.aspect;
  return owner;
}
}  // namespace

QX_SpriteArrayObj::QX_SpriteArrayObj(std::unique_ptr<QX_ParticleSystemCtrl> owner)
    : QX_ABObj(std::move(owner)),
      system(static_cast<QX_ParticleSystemCtrl*>(owner_.get())),
      geometry(PrepareOwner(*system, frames)) {
  if (!system->secondTexture.Empty()) OverlayTexture = GetTextureSet(system->secondTexture.key).Current();
}

QX_SpriteArrayObj::~QX_SpriteArrayObj() = default;

void QX_SpriteArrayObj::Render(QX_2D_Light& scene) {
  DrawSpriteBatch(scene, *this);
}

void QX_SpriteArrayObj::SyncBounds() {
  QX_ParticleSystemCtrl& o = *system;
  const auto w = static_cast<float>(PictureWidth()), h = static_cast<float>(PictureHeight());
  // Relative edges are scaled by the picture size and truncated: relLeft 0.25 on a 1024-pixel-wide
  // picture gives left 256.
  o.rect.left.SetValue(TruncToInt32(o.relLeft * w));
  o.rect.right.SetValue(TruncToInt32(o.relRight * w));
  o.rect.top.SetValue(TruncToInt32(o.relTop * h));
  o.rect.bottom.SetValue(TruncToInt32(o.relBottom * h));
}

bool QX_SpriteArrayObj::HitTest(float x, float y) const {
  return system->HitTest(x, y);
}

void QX_SpriteArrayObj::Restart() {
  system->Restart();
  // Each particle's kind timers and delay are zeroed after the owner restarts.
  for (SpriteParticle& p : geometry.Particles()) {
    p.timeA = p.timeB = 0;
    p.delayUntil = p.delayClock = 0;
  }
}

void QX_SpriteArrayObj::Advance(float time) {
  geometry.AdvanceSprites(time);
  const bool switched = frames.AdvanceFrame(system->speed.time);
  // With FrameGated at 0, vertices are rewritten every step; otherwise they are rewritten only on
  // a step where the texture frame changed.
  if (system->frameGated.value == 0 || switched) geometry.FillVertices();
}

void DrawSpriteBatch(QX_2D_Light& scene, QX_SpriteArrayObj& batch) {
  using namespace gfx;
  Device* device = CurrentDevice();
  ParticleGeomArray& geometry = batch.Geometry();
  const uint32_t sprites = geometry.DrawCount();
  const TexturePtr texture = batch.Frames().CurrentTexture();
  // A failed upload of the geometry also skips the draw.
  if (!device || sprites == 0 || !texture || !geometry.Upload(*device)) return;
  const int32_t blendMode = batch.System().blendMode.value;
  const bool overlay = batch.OverlayTexture != nullptr;

  scene.SetBaseTransforms();
  scene.SetWorld(geometry.world);
  // Sprites faded out entirely (a flash between flickers) blend to what is under them: they are left
  // out of the draw rather than filled.
  const std::vector<SpriteRun> runs = VisibleSpriteRuns(geometry, sprites);
  if (runs.empty()) return;
  const auto drawRuns = [&] {
    for (const SpriteRun& run : runs)
      device->DrawIndexedPrimitive(geometry.PrimitiveType(), 0, 0, geometry.VertexCount(), run.first * 6,
                                   run.count * 2);
  };
  const auto drawAll = [&](Device& d) {
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // The destination blend is inverse source alpha for BlendMode 0 or whenever there is an
    // overlay; otherwise it is additive (ONE).
    SoftSpriteLayer::SetLayerBlend(d, (overlay || blendMode == 0) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    d.SetVertexShader(nullptr);
    d.SetFVF(DX_V::kFvf);
    d.SetStreamSource(0, geometry.DeviceVertices(), 0, sizeof(DX_V::PCT));
    d.SetIndices(geometry.DeviceIndices());
    d.SetTexture(0, texture);
    drawRuns();
    if (overlay) {
      // The second pass takes its colour from the overlay texture alone, while alpha is still
      // texture × diffuse.
      d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      d.SetTexture(0, batch.OverlayTexture);
      // With BlendMode 1, the overlay pass is additive even though the first pass was not.
      if (blendMode == 1) SoftSpriteLayer::SetLayerBlend(d, D3DBLEND_ONE);
      drawRuns();
    }
  };
  const uint32_t factor = SoftLayerFactor(batch, texture, sprites);
  // The sprites go through the soft layer only when the factor is above 1 and the layer's draw
  // succeeds; otherwise they are drawn straight onto the device.
  if (factor <= 1 || !batch.Layer().Draw(SpriteBounds(geometry, geometry.TriangleCount()), factor, drawAll))
    drawAll(*device);
  // These resets keep the next object drawn from inheriting blending and the texture-stage setup
  // of this batch.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

}  // namespace gk
