#pragma once
// Keeping a pass to the part of the target that its content covers: a box in picture space (the
// coordinates of the scene's objects, before the camera), and a scope that lets the draws and clears
// of its lifetime touch only the pixels of that box under the current layout.
#include <cstdint>

#include "platform/math/Matrix.h"

namespace gk {

struct PictureBox {
  float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  bool empty = true;

  void Add(float x, float y, float z);
  void Add(const PictureBox& other);
  // The box grown by dx on the left and right, dy above and below (nothing when it is empty).
  PictureBox Grown(float dx, float dy) const;
};

// The pixels of the current render target that `box` covers under the current layout (world, camera
// and zoom of the current ViewState), widened by `marginPixels` on every side and rounded outwards,
// clipped to the target. An empty box gives an empty rectangle. False when there is no device or
// target, or the layout is not a plain 2D one (the caller then keeps the whole target).
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
bool PictureBoxOnTarget(const PictureBox& box, float marginPixels, PixelRect& rect);

// While it lives, the device's draws and clears keep to PictureBoxOnTarget(box, marginPixels) on the
// target current when it was made. When the rectangle cannot be had, nothing is limited.
class ScopedPictureScissor {
 public:
  ScopedPictureScissor(const PictureBox& box, float marginPixels);
  ~ScopedPictureScissor();
  ScopedPictureScissor(const ScopedPictureScissor&) = delete;
  ScopedPictureScissor& operator=(const ScopedPictureScissor&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace gk
