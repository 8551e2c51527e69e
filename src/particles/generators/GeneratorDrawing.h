#pragma once
// Drawing services of the particle generators: their own effects by kind, the offscreen mask pair they
// draw their particles into, batch draws with a triangle count, and a soft dot that stands in for an
// image a show does not carry.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gfx/Effect.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/gfx/Resources.h"
#include "scene/DeviceResources.h"
#include "scene/PictureScissor.h"

namespace gk {

class QX_2D_Light;
class QX_SpriteArrayT;

// Keys under which the generators' own effects are registered ("common_res.dll" ids).
namespace generator_effects {
inline constexpr int64_t kMask = 150;       // air brushes, glints, rays: the mask and its four blends
inline constexpr int64_t kSparks = 151;     // fireworks: core and glow layers
inline constexpr int64_t kLightning = 152;  // lightning: core and glow layers of the bolt
inline constexpr int64_t kSmoke = 153;      // smoke puffs
inline constexpr int64_t kPlant = 154;      // swaying plants
inline constexpr int64_t kAnimation = 116;  // static animations
}  // namespace generator_effects

// The generator effect registered under ("common_res.dll", id), made on the current device and shared
// by every object of that device that asks for it. Null without a device or a registration.
gfx::EffectPtr GeneratorEffect(int64_t id);

// The two render-target textures a generator draws its particles into before it lays them over the
// scene; one pair per device and size, shared: objects draw one after another. The pair belongs to the
// resource table, which lets go of its textures before a device reset and makes them again after it.
using MaskTarget = RenderTargetPair;
// The mask pair at the back buffer's size, or at 1 / `divisor` of it (rounded up) for soft layers whose
// look a coarser mask keeps (smoke, glow); null without a device or when the targets cannot be made.
std::shared_ptr<MaskTarget> BackBufferMaskTarget(uint32_t divisor = 1);
// The divisor of the soft layers' masks.
inline constexpr uint32_t kSoftMaskDivisor = 2;

// Draws into the mask's current texture until EndMaskDrawing: saves the render target and depth
// surface, lays the scene out on the mask (picture stretched over it, no camera) and clears it to
// `clearColor` (A8R8G8B8). With `limit`, the clears and draws keep to the pixels of that picture-space
// box and a margin of kMaskMarginTexels: the rest of the mask keeps whatever it held, and the mask is
// to be laid over the scene with LimitToMask.
class MaskDrawing {
 public:
  static constexpr float kMaskMarginTexels = 6;
  MaskDrawing(QX_2D_Light& scene, MaskTarget& mask, uint32_t clearColor, const PictureBox* limit = nullptr);
  ~MaskDrawing();
  MaskDrawing(const MaskDrawing&) = delete;
  MaskDrawing& operator=(const MaskDrawing&) = delete;
  bool Ok() const { return ok_; }
  // The pair swaps: the other texture becomes current, is bound and cleared to `clearColor`; returns
  // the texture drawn so far.
  gfx::TexturePtr Swap(uint32_t clearColor);

 private:
  QX_2D_Light& scene_;
  MaskTarget& mask_;
  gfx::SurfacePtr savedTarget_, savedDepth_;
  std::optional<ScopedPictureScissor> scissor_;
  bool ok_ = false;
};

// Keeps the pass that lays a mask drawn with MaskDrawing(..., &limit) over the scene to the pixels
// where the mask can differ from its clear colour (where it reads nothing of what the mask held
// before); for blends that leave the scene unchanged where the mask is clear.
class LimitToMask {
 public:
  LimitToMask(QX_2D_Light& scene, const MaskTarget& mask, const PictureBox& limit);

 private:
  std::optional<ScopedPictureScissor> scissor_;
};

// `triangles` triangles of the batch: through every pass of `effect`, or, without one, with
// fixed-function alpha blending of `texture` times the vertex colour (the vertex colour alone when
// there is no texture).
void DrawColoredMesh(QX_2D_Light& scene, QX_SpriteArrayT& batch, gfx::Effect* effect, uint32_t triangles,
                     const gfx::TexturePtr& texture);

// A 32 × 32 white dot with a soft round edge, one per device.
gfx::TexturePtr SoftDotTexture();

}  // namespace gk
