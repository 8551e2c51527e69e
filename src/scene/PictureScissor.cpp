/*
 * Limits drawing to the pixels that a picture-space box covers. PictureBox gathers finite points
 * into an axis-aligned box. PictureBoxOnTarget projects the box's eight corners through the
 * current ViewState's world-view-projection onto the current render target and rounds the result
 * outwards to whole pixels. ScopedPictureScissor sets that rectangle as the device scissor and
 * enables scissor testing. Its destructor disables the test only when the constructor enabled it.
 */
#include "scene/PictureScissor.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Device.h"
#include "scene/SceneContext.h"
#include "scene/ViewState.h"

namespace gk {

using namespace gfx;

void PictureBox::Add(float x, float y, float z) {
  // Non-finite points are dropped, so the bounds stay finite.
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) return;
  // The first point sets both corners. After that, each axis can only widen.
  if (empty) {
    x0 = x1 = x;
    y0 = y1 = y;
    z0 = z1 = z;
    empty = false;
    return;
  }
  x0 = std::min(x0, x);
  x1 = std::max(x1, x);
  y0 = std::min(y0, y);
  y1 = std::max(y1, y);
  z0 = std::min(z0, z);
  z1 = std::max(z1, z);
}

void PictureBox::Add(const PictureBox& other) {
  // The two extreme corners are enough because both boxes are axis-aligned.
  if (other.empty) return;
  Add(other.x0, other.y0, other.z0);
  Add(other.x1, other.y1, other.z1);
}

PictureBox PictureBox::Grown(float dx, float dy) const {
  PictureBox b = *this;
  if (b.empty) return b;
  b.x0 -= dx;
  b.x1 += dx;
  b.y0 -= dy;
  b.y1 += dy;
  return b;
}

bool PictureBoxOnTarget(const PictureBox& box, float marginPixels, PixelRect& rect) {
  Device* device = CurrentDevice();
  if (!device) return false;
  SurfacePtr target;
  SurfaceDesc desc;
  if (Failed(device->GetRenderTarget(0, &target)) || !target || Failed(target->GetDesc(&desc))) return false;
  if (desc.width == 0 || desc.height == 0) return false;
  // rect is cleared only after the target checks pass, so an early false return leaves the
  // caller's rect as it was. An empty box returns true with an all-zero rectangle.
  rect = {};
  if (box.empty) return true;
  const Matrix wvp = CurrentViewState().WorldViewProjection();
  // A projection that divides by depth (or a transform gone wrong) is not limited: the rectangle of
  // the corners would not bound what lies between them.
  if (wvp.m[0][3] != 0 || wvp.m[1][3] != 0 || wvp.m[2][3] != 0 || !(wvp.m[3][3] > 0)) return false;
  const float W = static_cast<float>(desc.width), H = static_cast<float>(desc.height);
  float px0 = INFINITY, py0 = INFINITY, px1 = -INFINITY, py1 = -INFINITY;
  // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z. For example, i = 5 (binary 101) is the
  // corner (x1, y0, z1).
  for (int i = 0; i < 8; ++i) {
    const float x = i & 1 ? box.x1 : box.x0, y = i & 2 ? box.y1 : box.y0, z = i & 4 ? box.z1 : box.z0;
    // The check above makes w the same constant for every corner, so the mapping is affine and the
    // corners bound the whole box.
    const float w = wvp.m[3][3];
    const float cx = (x * wvp.m[0][0] + y * wvp.m[1][0] + z * wvp.m[2][0] + wvp.m[3][0]) / w;
    const float cy = (x * wvp.m[0][1] + y * wvp.m[1][1] + z * wvp.m[2][1] + wvp.m[3][1]) / w;
    // Clip space to pixels, with y flipped: cx = -1 maps to 0 and +1 maps to W. For W = 800, cx =
    // 0.5 maps to 600. cy = 1 is the top row.
    const float sx = (cx + 1) * 0.5f * W, sy = (1 - cy) * 0.5f * H;
    px0 = std::min(px0, sx);
    px1 = std::max(px1, sx);
    py0 = std::min(py0, sy);
    py1 = std::max(py1, sy);
  }
  if (!(std::isfinite(px0) && std::isfinite(px1) && std::isfinite(py0) && std::isfinite(py1))) return false;
  const auto clampTo = [](float v, float hi) { return static_cast<int32_t>(std::clamp(v, 0.0f, hi)); };
  // Floor and ceil round outwards. With margin 2, px0 = 10.3 gives left 8 and px1 = 99.2 gives
  // right 102. The clamp keeps the rectangle on the target, and the max keeps right >= left when
  // the box lies wholly off one side.
  rect.left = clampTo(std::floor(px0 - marginPixels), W);
  rect.top = clampTo(std::floor(py0 - marginPixels), H);
  rect.right = std::max(rect.left, clampTo(std::ceil(px1 + marginPixels), W));
  rect.bottom = std::max(rect.top, clampTo(std::ceil(py1 + marginPixels), H));
  return true;
}

ScopedPictureScissor::ScopedPictureScissor(const PictureBox& box, float marginPixels) {
  Device* device = CurrentDevice();
  PixelRect r;
  if (!device || !PictureBoxOnTarget(box, marginPixels, r)) return;
  device->SetScissorRect(Rect{r.left, r.top, r.right, r.bottom});
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  active_ = true;
}

ScopedPictureScissor::~ScopedPictureScissor() {
  if (!active_) return;
  // The device is looked up again here, at destruction time.
  if (Device* device = CurrentDevice()) device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

}  // namespace gk
