#pragma once
// Where a slide's picture lands on its target: the fit rectangle, the base scale and the zoom of each
// picture position mode. Pure arithmetic in float32, shared by the scene and its tests.
#include <cstdint>

namespace gk {

// The player setting "PicPos" and the scene's own capture layout.
enum PicturePosition : int32_t {
  kPictureStretch = 0,
  kPictureFit = 1,
  kPictureFill = 2,
  kPictureCapture = 3,  // drawing into a capture texture: stretched, no camera
};

// The size a slide without a picture is laid out in, for the black background and its objects alike:
// the size a picture missing from its module is taken to have.
inline constexpr uint32_t kMissingPictureWidth = 800;
inline constexpr uint32_t kMissingPictureHeight = 600;

struct SceneLayout {
  uint32_t pictureWidth = 0, pictureHeight = 0;  // the size the layout was made for (never 0)
  // The fit rectangle R: the whole picture at its own aspect, centred. In back-buffer pixels unless
  // the layout is locked to a pushed render target.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The same in target pixels, truncated toward zero.
  int32_t fitLeft = 0, fitTop = 0, fitRight = 0, fitBottom = 0;
  float s = 1;  // picture pixels per fit-rectangle pixel
  float ratioX = 1, ratioY = 1;
  // BaseMatrix = Scaling(1/s) × Translation(baseX, baseY): the fit rectangle's origin in target pixels.
  float baseX = 0, baseY = 0;
  // ZoomMatrix = Translation(tx, ty) × Scaling(sx, sy): the mode's zoom about the picture centre.
  float sx = 1, sy = 1, tx = 0, ty = 0;
};

// The layout of a w × h picture on a W × H target. `backWidth`/`backHeight` are the back buffer's
// size, used when the target is not a locked (pushed) render target. A missing picture (a size of 0)
// is laid out as if it were kMissingPictureWidth × kMissingPictureHeight (the scene gives its objects
// the same size), and a target of 0 as 1 × 1, so that nothing divides by zero.
SceneLayout ComputeSceneLayout(uint32_t w, uint32_t h, int32_t W, int32_t H, int32_t mode, bool locked,
                               int32_t backWidth, int32_t backHeight);

// Picture point (px, py) in target pixels through ZoomMatrix × BaseMatrix (no camera).
void LayoutPictureToTarget(const SceneLayout& layout, float px, float py, float& outX, float& outY);

}  // namespace gk
