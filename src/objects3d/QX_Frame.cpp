/*
 * Walks frame trees to compute world transforms, and moves and fills the mesh lists that group
 * frames by mesh.
 */
#include "objects3d/QX_Frame.h"

namespace gk {

void UpdateFrame(QX_Frame& frame, const Matrix* parentWorld) {
  frame.World = frame.Animation ? frame.Animation->Animate(frame) : frame.Local;
  // The parent's World goes on the right, applied after the frame's own; children recurse
  // afterwards so they see this finished World.
  if (parentWorld) frame.World = frame.World * *parentWorld;
  for (auto& child : frame.Children) UpdateFrame(*child, &frame.World);
}

MeshList::MeshList(MeshList&& other) noexcept {
  *this = std::move(other);
}

MeshList& MeshList::operator=(MeshList&& other) noexcept {
  sphere = other.sphere;
  World = other.World;
  Local = other.Local;
  CullFlag = other.CullFlag;
  mesh = std::move(other.mesh);
  MeshTexture = std::move(other.MeshTexture);
  AlphaBlend = other.AlphaBlend;
  Frames = std::move(other.Frames);
  return *this;
}

void MeshList::SetMesh(const MeshEntry& entry) {
  mesh = entry;
  sphere = entry.sphere;
}

}  // namespace gk
