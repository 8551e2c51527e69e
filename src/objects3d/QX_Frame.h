#pragma once
// The transform nodes of 3D objects. A frame has a local transform relative to its parent, the world
// transform it is drawn with, an optional animation that computes the world transform each frame, and
// owned children. UpdateFrame walks a tree once per frame.
#include <memory>
#include <vector>

#include "platform/gfx/MeshGeometry.h"
#include "platform/gfx/Resources.h"
#include "platform/math/Matrix.h"

namespace gk {

class QX_Frame;

// What animates one frame.
class QX_AnimationBase {
 public:
  virtual ~QX_AnimationBase() = default;
  // Computes the frame's World from its Local; the parent's World is applied afterwards by UpdateFrame.
  virtual Matrix Animate(QX_Frame& frame) = 0;
  virtual void SetValue(float v) { value = v; }

  float value = 0;
};

class QX_Frame {
 public:
  QX_Frame() = default;
  QX_Frame(const QX_Frame&) = delete;
  QX_Frame& operator=(const QX_Frame&) = delete;
  virtual ~QX_Frame() = default;

  BoundingSphere sphere;  // zero at construction
  Matrix World;           // the transform the frame is drawn with
  Matrix Local;           // relative to the parent
  std::unique_ptr<QX_AnimationBase> Animation;
  // Which side is culled first when the frame is drawn: true culls counter-clockwise faces first.
  bool CullFlag = true;
  std::vector<std::unique_ptr<QX_Frame>> Children;  // in insertion order
};

// World := the animation's result (or Local without one), then × parentWorld when there is a parent;
// then the children, in order, with this World as theirs.
void UpdateFrame(QX_Frame& frame, const Matrix* parentWorld);

// A built mesh as the 3D objects share it: 32-byte vertices (position, normal, uv), 16-bit triangle
// indices and the bounding sphere of the positions. A vertex count of 0 holds no mesh.
struct MeshEntry {
  gfx::VertexBufferPtr vertices;
  gfx::IndexBufferPtr indices;
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  BoundingSphere sphere;

  bool Empty() const { return vertexCount == 0 || faceCount == 0 || !vertices || !indices; }
};

// One mesh with its texture and the frames drawn with it (not owned). The frame part carries the
// mesh's bounding sphere; its matrices and children are not used.
class MeshList : public QX_Frame {
 public:
  MeshList() = default;
  MeshList(MeshList&& other) noexcept;
  MeshList& operator=(MeshList&& other) noexcept;

  // The mesh fields from an entry (buffers shared), triangle list.
  void SetMesh(const MeshEntry& entry);

  MeshEntry mesh;
  gfx::TexturePtr MeshTexture;
  bool AlphaBlend = false;
  std::vector<QX_Frame*> Frames;
};

}  // namespace gk
