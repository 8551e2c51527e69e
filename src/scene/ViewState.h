#pragma once
// One display's screen mapping: the matrices that put picture space (the background picture's pixels,
// y downwards) on the target, for the current picture position mode and camera. Shared by every scene
// drawn on that display; the scene computes it, objects read it.
//
// A picture point p is drawn at p × O × CameraMatrix × ZoomMatrix × BaseMatrix (CameraMatrix left
// out in the capture layout), then View and Projection.
#include <array>

#include "platform/gfx/Resources.h"
#include "platform/math/Matrix.h"
#include "scene/QXM_Camera.h"
#include "scene/SceneLayout.h"

namespace gk {

// A quad of four picture-space corners in triangle-strip order with their texture coordinates.
struct QuadCorners {
  float xyz[4][3] = {};
  float uv[4][2] = {};
};

class ViewState {
 public:
  ViewState();

  // Lays a w × h picture out on a W × H target (see SceneLayout) and updates every matrix.
  void Layout(uint32_t w, uint32_t h, int32_t W, int32_t H, int32_t mode, bool locked, int32_t backWidth,
              int32_t backHeight);
  // The camera's pose for this frame becomes CameraMatrix.
  void SetCamera(const CameraPose& pose);

  // O × CameraMatrix × ZoomMatrix × BaseMatrix (no CameraMatrix in the capture layout).
  Matrix World(const Matrix& object = Matrix{}) const;
  Matrix WorldViewProjection(const Matrix& object = Matrix{}) const;
  // BaseMatrix × View × Projection (capture layout: ZoomMatrix × BaseMatrix × View × Projection).
  Matrix PictureViewProjection() const;
  // CameraMatrix × ZoomMatrix with its x and y translation set to 0.
  Matrix CameraZoomNoTranslation() const;

  Matrix BaseMatrix, ZoomMatrix, Identity, View, Projection;
  float InvSx = 1, InvSy = 1, Tx = 0, Ty = 0;
  CameraPose Pose;
  Matrix CameraMatrix;
  int32_t PicturePosition = kPictureFit;
  uint32_t PictureWidth = 0, PictureHeight = 0;
  float RatioX = 1, RatioY = 1, S = 1;
  int32_t FitLeft = 0, FitTop = 0, FitRight = 0, FitBottom = 0;
  SceneLayout layout;

  // The letterbox bars around the picture, in picture space, and the texture each is drawn with.
  std::array<QuadCorners, 4> BorderQuads;
  std::array<gfx::TexturePtr, 4> BorderTextures;
  gfx::VertexBufferPtr borderBuffer;  // made on first use, on this display's device
};

// What objects need to know of the current layout.
struct SceneMetrics {
  float ScaleX = 1, ScaleY = 1;  // back-buffer size / target size
  struct Vertex {
    float x, y, z, u, v;
  };
  std::array<Vertex, 4> FitQuad{};  // the fit rectangle: (x0, y1), (x0, y0), (x1, y1), (x1, y0)
  uint32_t PictureWidth = 0, PictureHeight = 0;
};

// The current show's metrics (scene/ShowContext.h); a process-wide default when no show is current.
SceneMetrics& CurrentSceneMetrics();

}  // namespace gk
