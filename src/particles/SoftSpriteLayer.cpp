#include "particles/SoftSpriteLayer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "particles/SpriteGeometry.h"
#include "platform/gfx/BufferFill.h"
#include "platform/gfx/Device.h"
#include "scene/DeviceResources.h"
#include "scene/SceneContext.h"

namespace gk {

using namespace gfx;

namespace {
struct LayerVertex {  // D3DFVF_XYZRHW | D3DFVF_TEX1
  float x, y, z, rhw, u, v;
};
constexpr uint32_t kLayerFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Clip space onto the layer: the layer's texel (i, j) covers the target's pixels factor × i .. factor × i
// + factor − 1 (and rows alike), so the target's width W lands on the first W / factor texels of a layer
// `width` texels wide. In the row-vector convention: x' = sx x + (sx − 1) w, y' = sy y + (1 − sy) w (the
// top row, y = w, stays at the top).
Matrix OntoLayer(float sx, float sy) {
  Matrix m;
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[3][0] = sx - 1;
  m.m[3][1] = 1 - sy;
  return m;
}

// Saves the states a pass changes and puts them back when it ends.
class SavedRenderStates {
 public:
  SavedRenderStates(Device& device, std::initializer_list<RenderStateType> states) : device_(device) {
    for (RenderStateType s : states) {
      uint32_t v = 0;
      if (Succeeded(device.GetRenderState(s, &v))) saved_.push_back({s, v});
    }
  }
  ~SavedRenderStates() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) device_.SetRenderState(it->first, it->second);
  }

 private:
  Device& device_;
  std::vector<std::pair<RenderStateType, uint32_t>> saved_;
};
}  // namespace

SoftSpriteLayer::SoftSpriteLayer() = default;
SoftSpriteLayer::~SoftSpriteLayer() = default;

uint32_t SoftSpriteLayer::FactorFor(const QX_SpriteArrayT& batch, uint32_t sprites, uint32_t textureWidth,
                                    uint32_t textureHeight, const Matrix& worldViewProj, uint32_t targetWidth,
                                    uint32_t targetHeight, uint32_t limit) {
  const DX_V::PCT* v = batch.Vertices();
  if (!v || limit < 2 || textureWidth == 0 || textureHeight == 0) return 1;
  const Matrix& m = worldViewProj;
  if (m.m[0][3] != 0 || m.m[1][3] != 0 || m.m[2][3] != 0 || !(m.m[3][3] > 0)) return 1;
  const float halfW = 0.5f * static_cast<float>(targetWidth), halfH = 0.5f * static_cast<float>(targetHeight);
  const auto onTarget = [&](const DX_V::PCT& p) {
    const float w = m.m[3][3];
    return std::pair<float, float>{
        (p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0]) / w * halfW,
        (p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1]) / w * halfH};
  };
  float magnification = static_cast<float>(limit) / 2;
  sprites = std::min(sprites, batch.SpriteCapacity());
  for (uint32_t k = 0; k < sprites; ++k) {
    const DX_V::PCT* q = v + size_t{k} * 4;
    if (((q[0].color | q[1].color | q[2].color | q[3].color) >> 24) == 0) continue;
    // V0 -> V2 runs along u, V0 -> V1 along v.
    const auto [x0, y0] = onTarget(q[0]);
    const auto [x1, y1] = onTarget(q[1]);
    const auto [x2, y2] = onTarget(q[2]);
    const float texelsU = std::fabs(q[2].u - q[0].u) * static_cast<float>(textureWidth);
    const float texelsV = std::fabs(q[1].v - q[0].v) * static_cast<float>(textureHeight);
    const float alongU = std::hypot(x2 - x0, y2 - y0), alongV = std::hypot(x1 - x0, y1 - y0);
    if (texelsU > 0) magnification = std::min(magnification, alongU / texelsU);
    if (texelsV > 0) magnification = std::min(magnification, alongV / texelsV);
    if (!(magnification >= 1)) return 1;
  }
  // A layer texel may span two of the picture's texels: the kinds that use layers are soft throughout.
  return magnification >= 2 && limit >= 4 ? 4 : 2;
}

void SoftSpriteLayer::SetLayerBlend(Device& device, uint32_t destBlend) {
  device.SetRenderState(D3DRS_DESTBLEND, destBlend);
  const bool over = destBlend == D3DBLEND_INVSRCALPHA;
  device.SetRenderState(D3DRS_SRCBLENDALPHA, over ? D3DBLEND_ONE : D3DBLEND_ZERO);
  device.SetRenderState(D3DRS_DESTBLENDALPHA, over ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

bool SoftSpriteLayer::EnsureTarget(uint32_t width, uint32_t height) {
  // A pair of the resource table is made again by it after a device reset; one of our own (no table on
  // this device) is tried again here. A size the device would not make as asked is not asked for again
  // until the target's size changes: the sprites are then drawn straight onto the target.
  if (!target_ || width != width_ || height != height_ ||
      (!target_->Ready() && !DeviceResources::Current())) {
    target_ = MakeRenderTargets(width, height, nullptr, 1);
    width_ = width;
    height_ = height;
  }
  return target_->Ready() && target_->width == width && target_->height == height;
}

bool SoftSpriteLayer::Draw(const PictureBox& bounds, uint32_t factor,
                           const std::function<void(Device&)>& draw) {
  Device* device = CurrentDevice();
  if (!device || factor < 1) return false;
  SurfacePtr savedTarget;
  SurfaceDesc desc;
  if (Failed(device->GetRenderTarget(0, &savedTarget)) || !savedTarget ||
      Failed(savedTarget->GetDesc(&desc)) || desc.width == 0 || desc.height == 0)
    return false;
  // The target's pixels that the layer may reach: the sprites, and the filtered edge of the layer's
  // texels around them.
  PixelRect rect;
  if (!PictureBoxOnTarget(bounds, 2.0f * static_cast<float>(factor), rect)) return false;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return true;

  const uint32_t width = (desc.width + factor - 1) / factor, height = (desc.height + factor - 1) / factor;
  if (!EnsureTarget(width, height)) return false;
  const TexturePtr& layer = target_->Current();
  SurfacePtr level, savedDepth;
  if (Failed(layer->GetSurfaceLevel(0, &level))) return false;

  // The layer's texels under the rectangle, with one more on every side for the filter to read.
  const auto f = static_cast<int32_t>(factor);
  const Rect layerRect{std::max(rect.left / f - 1, 0), std::max(rect.top / f - 1, 0),
                       std::min((rect.right + f - 1) / f + 1, static_cast<int32_t>(width)),
                       std::min((rect.bottom + f - 1) / f + 1, static_cast<int32_t>(height))};
  const float sx = static_cast<float>(desc.width) / static_cast<float>(width * factor);
  const float sy = static_cast<float>(desc.height) / static_cast<float>(height * factor);

  Matrix projection;
  device->GetTransform(D3DTS_PROJECTION, &projection);
  device->GetDepthStencilSurface(&savedDepth);
  device->SetRenderTarget(0, level);
  device->SetDepthStencilSurface(nullptr);
  {
    SavedRenderStates saved(*device, {D3DRS_SCISSORTESTENABLE, D3DRS_SEPARATEALPHABLENDENABLE,
                                      D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA});
    Rect savedScissor;
    device->GetScissorRect(&savedScissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    device->Clear(1, &layerRect, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    device->SetScissorRect(layerRect);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    device->SetTransform(D3DTS_PROJECTION, projection * OntoLayer(sx, sy));
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    draw(*device);
    device->SetScissorRect(savedScissor);
  }
  device->SetTransform(D3DTS_PROJECTION, projection);
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);
  Composite(*device, rect, 1.0f / static_cast<float>(width * factor),
            1.0f / static_cast<float>(height * factor));
  return true;
}

void SoftSpriteLayer::Composite(Device& device, const PixelRect& rect, float scaleU, float scaleV) {
  if (!quad_ && Failed(device.CreateVertexBuffer(6 * sizeof(LayerVertex), D3DUSAGE_WRITEONLY, kLayerFvf,
                                                 D3DPOOL_MANAGED, &quad_)))
    return quad_.reset();
  // The rectangle's pixels exactly, each reading the layer where its centre falls. Two triangles of a
  // list rather than a strip: the software renderer fills such a pair as one rectangle, much faster.
  const auto x0 = static_cast<float>(rect.left), x1 = static_cast<float>(rect.right);
  const auto y0 = static_cast<float>(rect.top), y1 = static_cast<float>(rect.bottom);
  const LayerVertex bottomLeft{x0 - 0.5f, y1 - 0.5f, 0, 1, x0 * scaleU, y1 * scaleV};
  const LayerVertex topLeft{x0 - 0.5f, y0 - 0.5f, 0, 1, x0 * scaleU, y0 * scaleV};
  const LayerVertex bottomRight{x1 - 0.5f, y1 - 0.5f, 0, 1, x1 * scaleU, y1 * scaleV};
  const LayerVertex topRight{x1 - 0.5f, y0 - 0.5f, 0, 1, x1 * scaleU, y0 * scaleV};
  const LayerVertex v[6] = {bottomLeft, topLeft, bottomRight, bottomRight, topLeft, topRight};
  if (!FillBuffer(quad_, v, sizeof v)) return;

  SavedRenderStates saved(device, {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND});
  uint32_t addressU = 0, addressV = 0, minFilter = 0, magFilter = 0;
  device.GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  device.GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
  device.GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  device.GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
  device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device.SetTexture(0, target_->Current());
  device.SetVertexShader(nullptr);
  device.SetFVF(kLayerFvf);
  device.SetStreamSource(0, quad_, 0, sizeof(LayerVertex));
  device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  device.SetTexture(0, nullptr);
  device.SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
  device.SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
  device.SetSamplerState(0, D3DSAMP_MINFILTER, minFilter);
  device.SetSamplerState(0, D3DSAMP_MAGFILTER, magFilter);
}

}  // namespace gk
