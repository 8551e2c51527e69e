/*
 * Lays a picture onto a target in steps. It guards against zero sizes, finds the centred fit
 * rectangle at the picture's aspect, and rescales it to the back buffer unless locked. It then
 * derives the base scale and offset, and finally the zoom of the picture-position mode.
 * LayoutPictureToTarget applies the result to one point.
 */
#include "scene/SceneLayout.h"

#include <algorithm>

namespace gk {

SceneLayout ComputeSceneLayout(uint32_t w, uint32_t h, int32_t W, int32_t H, int32_t mode, bool locked,
                               int32_t backWidth, int32_t backHeight) {
  W = std::max<int32_t>(W, 1);
  H = std::max<int32_t>(H, 1);
  if (w == 0 || h == 0) {
    w = kMissingPictureWidth;
    h = kMissingPictureHeight;
  }
  if (backWidth <= 0) backWidth = W;
  if (backHeight <= 0) backHeight = H;

  SceneLayout l;
  l.pictureWidth = w;
  l.pictureHeight = h;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float fW = static_cast<float>(W), fH = static_cast<float>(H);

  // The fit rectangle in target pixels.
  const float r = fh / fw;
  float width, height, x0, y0;
  // Example: an 800 × 600 picture on a 1000 × 500 target gives r 0.75 > 0.5, so height 500, width
  // 666.67, x0 166.67 and y0 0.
  if (fH / fW < r) {  // the picture is relatively taller than the target
    height = fH;
    width = fH / r;
    x0 = (fW - width) * 0.5f;
    y0 = 0;
  } else {
    width = fW;
    height = fW * r;
    x0 = 0;
    y0 = (fH - height) * 0.5f;
  }
  float x1 = x0 + width, y1 = y0 + height;
  l.fitLeft = static_cast<int32_t>(x0);
  l.fitTop = static_cast<int32_t>(y0);
  l.fitRight = static_cast<int32_t>(x1);
  l.fitBottom = static_cast<int32_t>(y1);
  // In the example the fit is narrower than the target, so s = 600 / 500 = 1.2.
  l.s = (fW == x1 - x0) ? fw / fW : fh / fH;

  if (!locked) {
    const float kx = static_cast<float>(backWidth) / fW, ky = static_cast<float>(backHeight) / fH;
    x0 *= kx;
    x1 *= kx;
    y0 *= ky;
    y1 *= ky;
  }
  l.x0 = x0;
  l.y0 = y0;
  l.x1 = x1;
  l.y1 = y1;

  // Locked layouts stay in target pixels; others use the back buffer's.
  const float Wp = locked ? fW : static_cast<float>(backWidth);
  const float Hp = locked ? fH : static_cast<float>(backHeight);
  const float dx = x1 - x0, dy = y1 - y0;
  l.ratioX = Wp / dx;
  l.ratioY = Hp / dy;
  l.baseX = x0 / (Wp / fW);
  l.baseY = y0 / (Hp / fH);

  switch (mode) {
    case kPictureStretch:
    case kPictureCapture:
      // Stretch scales each axis so the fit fills the target: in the example sx = (333.33 +
      // 666.67) / 666.67 = 1.5 and sy = 1.
      l.sx = (2 * x0 + dx) / dx;
      l.sy = (2 * y0 + dy) / dy;
      break;
    case kPictureFill:
      // Fill scales both axes by the axis that has bars: the example has x0 ≠ 0, so sx = sy = 1.5,
      // and the top and bottom are cropped.
      l.sx = l.sy = (x0 == 0) ? (2 * y0 + dy) / dy : (2 * x0 + dx) / dx;
      break;
    default:  // Fit and anything else
      l.sx = l.sy = 1;
      break;
  }
  // Keeps the zoom centred on the picture: sx 1.5 on width 800 gives tx = -0.5 × 0.5 × 800 / 1.5 =
  // -133.33. Picture x 0 then lands at (-133.33 × 1.5 / 1.2) + 166.67 = 0, and x 800 at 1000.
  l.tx = (1 - l.sx) * 0.5f * fw / l.sx;
  l.ty = (1 - l.sy) * 0.5f * fh / l.sy;
  return l;
}

void LayoutPictureToTarget(const SceneLayout& l, float px, float py, float& outX, float& outY) {
  outX = (px + l.tx) * l.sx / l.s + l.baseX;
  outY = (py + l.ty) * l.sy / l.s + l.baseY;
}

}  // namespace gk
