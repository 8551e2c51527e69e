#pragma once
// Turning .x data into one drawable mesh, as the 3D objects use it: every mesh of the file placed by
// its frame's transformation and joined into one vertex list, 16-bit indices, faces sorted by material
// (one subset per material), normals recomputed, bounding sphere of the positions.

#include <cstddef>
#include <string>

#include "platform/gfx/MeshFrame.h"
#include "platform/gfx/MeshGeometry.h"

namespace gk {

inline constexpr size_t kMaxMeshVertices = 65535;  // 16-bit indices

struct MeshBuild {
  MeshGeometry geometry;
  BoundingSphere sphere;
  MeshScene scene;  // the file's frames, meshes per frame and animation sets
};

// Joins the meshes of a scene. False with a reason when there is nothing to draw or the result does
// not fit 16-bit indices.
bool BuildMeshGeometry(const MeshScene& scene, MeshGeometry& geometry, std::string& error);

// The whole path from bytes: read (LoadMeshScene), join, normals, sort, sphere.
bool LoadMeshFromXInMemory(const void* data, size_t size, MeshBuild& build, std::string& error);

}  // namespace gk
