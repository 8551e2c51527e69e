#pragma once
// Soft sprites drawn at a fraction of the target's resolution: large blended sprites whose texture is
// already spread over several pixels (fog, light rays, flashes) are drawn into a texture of their own,
// 1/factor of the target in each direction and only over the part their sprites cover, then laid over
// the target with one filtered pass. The layer holds what the sprites would have blended over the
// target, premultiplied, with their coverage in alpha, so that one pass (source × 1 + target ×
// (1 − coverage)) gives the same sums as blending every sprite over the target.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/Resources.h"
#include "platform/math/Matrix.h"
#include "scene/PictureScissor.h"

namespace gk {

namespace gfx {
class Device;
}
class QX_SpriteArrayT;
struct RenderTargetPair;

class SoftSpriteLayer {
 public:
  SoftSpriteLayer();
  ~SoftSpriteLayer();
  SoftSpriteLayer(const SoftSpriteLayer&) = delete;
  SoftSpriteLayer& operator=(const SoftSpriteLayer&) = delete;

  // Runs `draw` with the layer as the render target, the current projection scaled onto it and the
  // alpha channel blending on its own, then lays the layer over the target. `bounds` is the picture-space
  // box of what `draw` draws. `draw` sets the colour blending it would use on the target: source alpha
  // with inverse source alpha or with one, through SetLayerBlend. Returns false, with nothing drawn,
  // when the layer cannot be had (no device, no render target, a layout that is not plain 2D): the
  // caller then draws on the target itself.
  bool Draw(const PictureBox& bounds, uint32_t factor, const std::function<void(gfx::Device&)>& draw);

  // The resolution factor for the first `sprites` sprites of `batch` (texture `textureWidth` ×
  // `textureHeight` texels) on a target `targetWidth` × `targetHeight` pixels under `worldViewProj`: the
  // largest of 1, 2 and 4, at most `limit`, such that no visible sprite's texel is drawn smaller than
  // half a texel of the layer (a layer texel spans at most two of the picture's texels, which soft
  // pictures do not show).
  static uint32_t FactorFor(const QX_SpriteArrayT& batch, uint32_t sprites, uint32_t textureWidth,
                            uint32_t textureHeight, const Matrix& worldViewProj, uint32_t targetWidth,
                            uint32_t targetHeight, uint32_t limit);

  // The destination factor of the colour (D3DBLEND_INVSRCALPHA or D3DBLEND_ONE, with source alpha) and
  // the alpha factors that keep the layer's coverage for it: over, coverage grows; added, it stays.
  static void SetLayerBlend(gfx::Device& device, uint32_t destBlend);

 private:
  bool EnsureTarget(uint32_t width, uint32_t height);
  void Composite(gfx::Device& device, const PixelRect& rect, float scaleU, float scaleV);

  std::shared_ptr<RenderTargetPair> target_;
  uint32_t width_ = 0, height_ = 0;  // the size the layer was asked for
  gfx::VertexBufferPtr quad_;
};

}  // namespace gk
