/*
 * Flattens a MeshScene into one MeshGeometry. It walks the frame tree from the root, moves each
 * attached mesh's positions into world space and appends its vertices, offset indices and per-face
 * material to shared lists. Joiner holds references to the scene, the output and the error string
 * for the whole walk, so the first failure stops it with the reason already written. After the
 * walk the faces are sorted into per-material runs and the normals are recomputed.
 * LoadMeshFromXInMemory parses the data before this step and computes the bounding sphere after
 * it.
 */
#include "platform/gfx/MeshBuilder.h"

#include <cmath>

#include "platform/gfx/MeshXFile.h"

namespace gk {
namespace {

// Carries the scene, the output geometry and the error across the recursive walk; Add and AddPart
// return false as soon as a check fails.
struct Joiner {
  const MeshScene& scene;
  MeshGeometry& geometry;
  std::string& error;

  // world is this frame's transform followed by the parent's: a frame translated by (1, 0, 0)
  // under a parent translated by (0, 2, 0) places its meshes at an offset of (1, 2, 0). A frame's
  // meshes are added before its children, so vertex order follows a depth-first, parent-first
  // walk.
  bool Add(const MeshFrame& frame, const MeshMatrix& parentWorld, int depth) {
    const MeshMatrix world = MeshMultiply(frame.transform, parentWorld);
    for (uint32_t partIndex : frame.meshes) {
      // BuildMeshGeometry takes its scene from the caller, so the part index is checked before it
      // is used.
      if (partIndex >= scene.parts.size()) {
        error = "frame \"" + frame.name + "\" refers to a missing mesh";
        return false;
      }
      if (!AddPart(scene.parts[partIndex], world)) return false;
    }
    for (const MeshFrame& child : frame.children) {
      if (!Add(child, world, depth + 1)) return false;
    }
    return true;
  }

  bool AddPart(const MeshPart& part, const MeshMatrix& m) {
    const size_t vertexCount = part.positions.size() / 3;
    const size_t base = geometry.vertices.size();
    // The check is against the running total: with 65000 vertices already joined, a part of 600
    // vertices is refused because 65600 would not fit a 16-bit index.
    if (base + vertexCount > kMaxMeshVertices) {
      error = "mesh has more than " + std::to_string(kMaxMeshVertices) +
              " vertices, which 16-bit indices cannot address";
      return false;
    }
    // uvs are used only when there is exactly one pair per vertex; otherwise u and v stay 0. The
    // part's normals are not copied, because ComputeNormals replaces them after the join.
    const bool hasUv = part.uvs.size() == vertexCount * 2;
    for (size_t v = 0; v < vertexCount; ++v) {
      const float x = part.positions[v * 3], y = part.positions[v * 3 + 1], z = part.positions[v * 3 + 2];
      MeshVertex out;
      // Row-vector transform p' = p x M, so the translation comes from m[12], m[13] and m[14].
      out.x = x * m[0] + y * m[4] + z * m[8] + m[12];
      out.y = x * m[1] + y * m[5] + z * m[9] + m[13];
      out.z = x * m[2] + y * m[6] + z * m[10] + m[14];
      if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) {
        error = "mesh \"" + part.name + "\" has a vertex position that is not a finite number";
        return false;
      }
      if (hasUv) {
        out.u = part.uvs[v * 2];
        out.v = part.uvs[v * 2 + 1];
      }
      geometry.vertices.push_back(out);
    }
    // The condition i + 2 < size drops a trailing incomplete triangle instead of reading past the
    // end.
    for (size_t i = 0; i + 2 < part.triangles.size(); i += 3) {
      for (size_t k = 0; k < 3; ++k) {
        if (part.triangles[i + k] >= vertexCount) {
          error = "face index out of range in mesh \"" + part.name + "\"";
          return false;
        }
        // Indices are shifted by the number of vertices joined before this part: if earlier parts
        // gave 4 vertices, index 0 here becomes 4. The cast cannot wrap because base + vertexCount
        // was checked against 65535.
        geometry.indices.push_back(uint16_t(base + part.triangles[i + k]));
      }
      // One attribute per triangle: the material index of its part.
      geometry.faceAttributes.push_back(part.materialIndex);
    }
    return true;
  }
};

}  // namespace

// The output is cleared first and reset on each failure, so the caller never sees half-joined
// geometry.
bool BuildMeshGeometry(const MeshScene& scene, MeshGeometry& geometry, std::string& error) {
  geometry = MeshGeometry{};
  error.clear();
  Joiner joiner{scene, geometry, error};
  if (!joiner.Add(scene.root, MeshIdentity(), 0)) {
    geometry = MeshGeometry{};
    return false;
  }
  if (geometry.vertices.empty() || geometry.indices.empty()) {
    geometry = MeshGeometry{};
    error = "the .x data holds no triangles";
    return false;
  }
  // The sort also fills geometry.attributes, which becomes the subset table.
  SortFacesByAttribute(geometry);
  ComputeNormals(geometry);
  return true;
}

bool LoadMeshFromXInMemory(const void* data, size_t size, MeshBuild& build, std::string& error) {
  build = MeshBuild{};
  if (!LoadMeshScene(data, size, build.scene, error)) return false;
  if (!BuildMeshGeometry(build.scene, build.geometry, error)) {
    build = MeshBuild{};
    return false;
  }
  // Indexing vertices[0] is valid because BuildMeshGeometry fails on an empty vertex list. The
  // 32-byte stride skips each vertex's normal and uv.
  ComputeBoundingSphere(&build.geometry.vertices[0].x, build.geometry.VertexCount(), sizeof(MeshVertex),
                        build.sphere);
  return true;
}

}  // namespace gk
