#pragma once
// CPU side of a mesh: 32-byte vertices (position, normal, one uv pair), 16-bit triangle-list indices,
// one attribute (material index) per face, and the helpers that work on them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gk {

struct MeshVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(MeshVertex) == 32, "mesh vertices are 32 bytes: position, normal, uv");

// One run of faces with the same attribute after sorting: faces [faceStart, faceStart + faceCount)
// use vertices [vertexStart, vertexStart + vertexCount).
struct MeshAttributeRange {
  uint32_t attributeId = 0;
  uint32_t faceStart = 0;
  uint32_t faceCount = 0;
  uint32_t vertexStart = 0;
  uint32_t vertexCount = 0;
};

struct BoundingSphere {
  float centre[3] = {0, 0, 0};
  float radius = 0;
};

struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;         // three per face
  std::vector<uint32_t> faceAttributes;  // one per face
  std::vector<MeshAttributeRange> attributes;

  uint32_t VertexCount() const { return static_cast<uint32_t>(vertices.size()); }
  uint32_t FaceCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Per-vertex normals: the normalised sum of the unit normals of the faces that use the vertex. A face
// (a, b, c) is front-facing when its corners run clockwise (left-handed), its normal is
// (b - a) x (c - a). Vertices that no usable face touches get (0, 0, 0).
void ComputeNormals(MeshGeometry& geometry);

// Centre = average of the positions, radius = largest distance from it. `positions` points at the first
// vertex's x, y, z (three floats); `stride` is the byte distance between vertices. False for no vertices.
bool ComputeBoundingSphere(const void* positions, uint32_t count, uint32_t stride, BoundingSphere& sphere);

// Sorts the faces by attribute (stable) and fills `attributes` with one range per attribute.
void SortFacesByAttribute(MeshGeometry& geometry);

}  // namespace gk
