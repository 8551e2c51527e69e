/*
 * Turns a scene layout into the matrices and bar quads one display draws with. Layout copies the
 * layout's numbers, builds the four letterbox bars, the projection, BaseMatrix and ZoomMatrix, and
 * last re-applies the stored camera pose. SetCamera reads ZoomMatrix and BaseMatrix, so it must
 * run after them. World and the projection accessors compose these matrices, leaving CameraMatrix
 * out in the capture layout.
 */
#include "scene/ViewState.h"

#include <algorithm>

namespace gk {

ViewState::ViewState() {
  View = MatrixLookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
}

void ViewState::Layout(uint32_t w, uint32_t h, int32_t W, int32_t H, int32_t mode, bool locked,
                       int32_t backWidth, int32_t backHeight) {
  layout = ComputeSceneLayout(w, h, W, H, mode, locked, backWidth, backHeight);
  const SceneLayout& l = layout;
  PicturePosition = mode;
  PictureWidth = l.pictureWidth;
  PictureHeight = l.pictureHeight;
  FitLeft = l.fitLeft;
  FitTop = l.fitTop;
  FitRight = l.fitRight;
  FitBottom = l.fitBottom;
  S = l.s;
  RatioX = l.ratioX;
  RatioY = l.ratioY;

  // The bars reach three picture sizes beyond each edge.
  const float fw = static_cast<float>(l.pictureWidth), fh = static_cast<float>(l.pictureHeight);
  // For a 1920 × 1080 picture, L = 5760.
  const float L = 3 * std::max(fw, fh);
  // Left, right, top (y below 0) and bottom (y past fh). The left and right bars span only the
  // picture's height; the top and bottom bars span the full width including L on each side, so
  // they also cover the corners.
  const float bars[4][4][2] = {
      {{-L, fh}, {-L, 0}, {0, fh}, {0, 0}},
      {{fw, fh}, {fw, 0}, {fw + L, fh}, {fw + L, 0}},
      {{-L, 0}, {-L, -L}, {fw + L, 0}, {fw + L, -L}},
      {{-L, fh + L}, {-L, fh}, {fw + L, fh + L}, {fw + L, fh}},
  };
  const float uv[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c < 4; ++c) {
      BorderQuads[q].xyz[c][0] = bars[q][c][0];
      BorderQuads[q].xyz[c][1] = bars[q][c][1];
      BorderQuads[q].xyz[c][2] = 0;
      BorderQuads[q].uv[c][0] = uv[c][0];
      BorderQuads[q].uv[c][1] = uv[c][1];
    }

  // Bottom H and top 0 make target y grow downwards, as in picture space; max(..., 1) keeps a
  // zero-sized target from giving a zero-width volume.
  Projection = MatrixOrthoOffCenterLH(0, static_cast<float>(std::max(W, 1)),
                                      static_cast<float>(std::max(H, 1)), 0, -5000, 5000);
  BaseMatrix = MatrixScaling(1 / l.s, 1 / l.s, 1) * MatrixTranslation(l.baseX, l.baseY, 0);
  InvSx = 1 / l.sx;
  InvSy = 1 / l.sy;
  Tx = l.tx;
  Ty = l.ty;
  ZoomMatrix = MatrixTranslation(l.tx, l.ty, 0) * MatrixScaling(l.sx, l.sy, 1);
  // Re-applies the current pose so CameraMatrix matches the new layout.
  SetCamera(Pose);
}

void ViewState::SetCamera(const CameraPose& pose) {
  Pose = pose;
  const float z = pose.z;
  const float w = static_cast<float>(PictureWidth), h = static_cast<float>(PictureHeight);
  // The shift that keeps the picture's centre fixed under zoom z: with w = 1000 and z = 2, cx =
  // -250, and the centre 500 maps to (500 - 250) × 2 = 500.
  const float cx = (1 - z) * 0.5f * w / z, cy = (1 - z) * 0.5f * h / z;
  const Matrix M = ZoomMatrix * BaseMatrix;
  const float u = M(3, 0) / M(0, 0) / z, v = M(3, 1) / M(1, 1) / z;
  // With u = 0, bx = -1, 0 and 1 keep the left edge, the centre and the right edge in place: bx =
  // 1 gives x = -500, and 1000 maps to 1000.
  const float x = (u + cx) * (pose.bx + 1) - u, y = (v + cy) * (pose.by + 1) - v;
  CameraMatrix = MatrixTranslation(x, y, 0) * MatrixScaling(z, z, 1);
}

Matrix ViewState::World(const Matrix& object) const {
  if (PicturePosition == kPictureCapture) return object * ZoomMatrix * BaseMatrix;
  return object * CameraMatrix * ZoomMatrix * BaseMatrix;
}

Matrix ViewState::WorldViewProjection(const Matrix& object) const {
  return World(object) * View * Projection;
}

Matrix ViewState::PictureViewProjection() const {
  if (PicturePosition == kPictureCapture) return ZoomMatrix * BaseMatrix * View * Projection;
  return BaseMatrix * View * Projection;
}

Matrix ViewState::CameraZoomNoTranslation() const {
  Matrix m = CameraMatrix * ZoomMatrix;
  m(3, 0) = 0;
  m(3, 1) = 0;
  return m;
}

}  // namespace gk
