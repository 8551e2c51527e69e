/*
 * Shared drawing resources and passes for the particle generators. GeneratorEffect,
 * BackBufferMaskTarget and SoftDotTexture each keep a static map from device (plus their key) to a
 * weak pointer, so a resource lives only while some caller holds it and is made again on the next
 * call after all have let go. MaskDrawing points drawing at the mask pair's current texture for
 * its lifetime and, when it got that far, restores the saved target and depth surface in its
 * destructor; Swap flips the pair in between. LimitToMask scissors the later pass that lays the
 * mask over the scene, and DrawColoredMesh draws a batch either through an effect's passes or with
 * fixed-function blending.
 */
#include "particles/generators/GeneratorDrawing.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "particles/SpriteGeometry.h"
#include "platform/gfx/Device.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace gk {

using namespace gfx;

gfx::EffectPtr GeneratorEffect(int64_t id) {
  Device* device = CurrentDevice();
  if (!device) return nullptr;
  static std::map<std::pair<const Device*, int64_t>, std::weak_ptr<Effect>> cache;
  // Each call sweeps out entries whose effect has been released, so the map only holds keys that
  // still have a living effect; the sweep walks the whole map.
  for (auto it = cache.begin(); it != cache.end();)
    it = it->second.expired() ? cache.erase(it) : std::next(it);
  // On a first request, operator[] makes an empty slot; lock() on it yields null, so a new effect
  // is made below.
  auto& slot = cache[{device, id}];
  if (auto found = slot.lock()) return found;
  const EffectDescription* description = EffectLibrary::Find({"common_res.dll", id});
  if (!description) return nullptr;
  EffectPtr effect = EffectLibrary::CreateFromDescription(*device, *description);
  // The resource table tells the effect about device resets (it lets go of the masks it was given).
  if (auto* resources = DeviceResources::Current(); effect && resources && &resources->Device() == device)
    resources->Track(effect);
  // A failed creation stores null here, so the next call tries again.
  slot = effect;
  return effect;
}

std::shared_ptr<MaskTarget> BackBufferMaskTarget(uint32_t divisor) {
  Device* device = CurrentDevice();
  if (!device || divisor == 0) return nullptr;
  int32_t w = 0, h = 0;
  BackBufferSize(*device, w, h);
  if (w <= 0 || h <= 0) return nullptr;
  const auto d = static_cast<int32_t>(divisor);
  // Rounded-up division: a width of 1366 with divisor 2 gives (1366 + 1) / 2 = 683, and 1367 gives
  // 684.
  w = (w + d - 1) / d;
  h = (h + d - 1) / d;
  // Keyed by the divisor too: a layer drawn at full size and one drawn smaller are used together
  // (a firework's core and glow), even where the sizes come out the same.
  static std::map<std::tuple<const Device*, int32_t, int32_t, uint32_t>, std::weak_ptr<MaskTarget>> cache;
  for (auto it = cache.begin(); it != cache.end();)
    it = it->second.expired() ? cache.erase(it) : std::next(it);
  auto& slot = cache[{device, w, h, divisor}];
  if (auto found = slot.lock()) return found;
  auto mask = MakeRenderTargets(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  // A pair that is not ready is returned as null and not stored, so a later call makes it again.
  if (!mask || !mask->Ready()) return nullptr;
  slot = mask;
  return mask;
}

MaskDrawing::MaskDrawing(QX_2D_Light& scene, MaskTarget& mask, uint32_t clearColor, const PictureBox* limit)
    : scene_(scene), mask_(mask) {
  Device* device = CurrentDevice();
  if (!device || !mask.Current()) return;
  SurfacePtr level;
  if (Failed(mask.Current()->GetSurfaceLevel(0, &level))) return;
  // Saved before the switch so the destructor can bind them again.
  device->GetRenderTarget(0, &savedTarget_);
  device->GetDepthStencilSurface(&savedDepth_);
  if (Failed(device->SetRenderTarget(0, level))) return;
  // While the mask is the target, no depth surface is bound; the destructor binds the saved one
  // again.
  device->SetDepthStencilSurface(nullptr);
  scene.PushRenderTarget(mask.Current(), kPictureCapture);
  // The scissor is set before the Clear below, so the clear keeps to the box and its margin too.
  if (limit) scissor_.emplace(*limit, kMaskMarginTexels);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
  // ok_ is set only after PushRenderTarget; every early return leaves it false, so the destructor
  // neither restores nor pops.
  ok_ = true;
}

LimitToMask::LimitToMask(QX_2D_Light& scene, const MaskTarget& mask, const PictureBox& limit) {
  // A mask with no size gets no scissor, and the pass runs unclipped.
  if (mask.width == 0 || mask.height == 0) return;
  // A pixel of the scene reads the mask at its own point with linear filtering, so it touches mask
  // texels up to one texel (and one pixel, where a pixel is larger) away; the mask was cleared and
  // drawn kMaskMarginTexels texels around the box, so two texels and a pixel stay well inside.
  const float texelX = static_cast<float>(scene.ImageWidth()) / static_cast<float>(mask.width);
  const float texelY = static_cast<float>(scene.ImageHeight()) / static_cast<float>(mask.height);
  // texelX is picture pixels per mask texel: an image 1920 wide over a mask 960 wide gives 2, so
  // the box grows by 4 each side in x.
  scissor_.emplace(limit.Grown(2 * texelX, 2 * texelY), 1.0f);
}

gfx::TexturePtr MaskDrawing::Swap(uint32_t clearColor) {
  Device* device = CurrentDevice();
  // Flips between 0 and 1 using only the low bit, so a stray index of 2 becomes 1.
  mask_.index = 1 - (mask_.index & 1);
  SurfacePtr level;
  // If construction failed, the index still flips but nothing is bound or cleared.
  if (ok_ && device && Succeeded(mask_.Current()->GetSurfaceLevel(0, &level))) {
    device->SetRenderTarget(0, level);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
  }
  // After the flip, Other() is the texture drawn before the swap.
  return mask_.Other();
}

MaskDrawing::~MaskDrawing() {
  // The scissor ends first, before the target is restored and the scene's target popped, reversing
  // the order of set-up.
  scissor_.reset();
  if (!ok_) return;
  if (Device* device = CurrentDevice()) {
    device->SetRenderTarget(0, savedTarget_);
    device->SetDepthStencilSurface(savedDepth_);
  }
  scene_.PopRenderTarget();
}

void DrawColoredMesh(QX_2D_Light& scene, QX_SpriteArrayT& batch, Effect* effect, uint32_t triangles,
                     const TexturePtr& texture) {
  Device* device = CurrentDevice();
  // Clamped to what the batch holds, so a caller's count can never draw past its indices.
  triangles = std::min(triangles, batch.TriangleCount());
  if (!device || triangles == 0 || !batch.Upload(*device)) return;
  scene.SetWorld(batch.world);
  device->SetVertexShader(nullptr);
  device->SetFVF(DX_V::kFvf);
  device->SetStreamSource(0, batch.DeviceVertices(), 0, sizeof(DX_V::PCT));
  device->SetIndices(batch.DeviceIndices());
  if (effect) {
    // The effect path gets the combined matrix directly and leaves the fixed-function states below
    // untouched.
    effect->SetMatrix("WorldViewProj", CurrentViewState().WorldViewProjection(batch.world));
    uint32_t passes = 0;
    if (Failed(effect->Begin(&passes, 0))) return;
    for (uint32_t pass = 0; pass < passes; ++pass) {
      // A pass that fails to begin is skipped; the remaining passes still draw.
      if (Failed(effect->BeginPass(pass))) continue;
      device->DrawIndexedPrimitive(batch.PrimitiveType(), 0, 0, batch.VertexCount(), 0, triangles);
      effect->EndPass();
    }
    effect->End();
    return;
  }
  scene.SetBaseTransforms();
  // Set again after SetBaseTransforms, so the batch's own transform is the one in effect for the
  // draw.
  scene.SetWorld(batch.world);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // MODULATE multiplies texture by vertex colour and alpha; SELECTARG2 takes the vertex (diffuse)
  // colour and alpha alone when no texture is bound.
  const uint32_t op = texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
  device->SetTextureStageState(0, D3DTSS_COLOROP, op);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTexture(0, texture);
  device->DrawIndexedPrimitive(batch.PrimitiveType(), 0, 0, batch.VertexCount(), 0, triangles);
  // Blending off and stage 0 back to selecting the texture, so later draws do not inherit this
  // pass's settings.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

gfx::TexturePtr SoftDotTexture() {
  Device* device = CurrentDevice();
  if (!device) return nullptr;
  static std::map<const Device*, std::weak_ptr<Texture>> cache;
  // No sweep here: an expired entry is simply refilled below.
  if (auto found = cache[device].lock()) return found;
  constexpr uint32_t kSize = 32;
  TexturePtr texture;
  if (Failed(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
      !texture)
    return nullptr;
  LockedRect locked;
  if (Failed(texture->LockRect(0, &locked, nullptr, 0))) return nullptr;
  for (uint32_t y = 0; y < kSize; ++y) {
    // Rows are reached through the pitch, which can be wider than 32 × 4 bytes.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch);
    for (uint32_t x = 0; x < kSize; ++x) {
      // Texel centres map onto −1..1: x = 0 gives (0.5 / 32) × 2 − 1 = −0.96875.
      const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Alpha is the square of (1 − distance): at d = 0.5 it is 0.25, which packs to trunc(0.25 ×
      // 255 + 0.5) = 64; corners beyond the unit circle are 0.
      const float a = d >= 1 ? 0.0f : (1 - d) * (1 - d);
      row[x] = (static_cast<uint32_t>(a * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
    }
  }
  texture->UnlockRect(0);
  // Cached only once the texture has been filled and unlocked.
  cache[device] = texture;
  return texture;
}

}  // namespace gk
