/*
 * Helpers that finish a MeshGeometry: per-vertex normals from the faces, a bounding sphere from
 * positions with any stride, and a reordering of faces into one contiguous run per material with
 * its vertex range. They work only on the data passed in. BuildMeshGeometry calls the sort first
 * and then the normals.
 */
#include "platform/gfx/MeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace gk {

// Sums are kept in double, three per vertex, so many small contributions lose little precision.
void ComputeNormals(MeshGeometry& geometry) {
  std::vector<double> sums(geometry.vertices.size() * 3, 0.0);
  const size_t faceCount = geometry.indices.size() / 3;
  for (size_t f = 0; f < faceCount; ++f) {
    const uint16_t ia = geometry.indices[f * 3], ib = geometry.indices[f * 3 + 1],
                   ic = geometry.indices[f * 3 + 2];
    // A face with an index past the vertex list is skipped rather than read.
    if (ia >= geometry.vertices.size() || ib >= geometry.vertices.size() || ic >= geometry.vertices.size()) {
      continue;
    }
    const MeshVertex& a = geometry.vertices[ia];
    const MeshVertex& b = geometry.vertices[ib];
    const MeshVertex& c = geometry.vertices[ic];
    // Example: a (0,0,0), b (1,0,0), c (0,1,0) gives e1 (1,0,0), e2 (0,1,0) and n (0,0,1).
    const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The test !(length > 0.0) also catches NaN.
    if (!(length > 0.0) || !std::isfinite(length)) {
      continue;  // degenerate face: no direction to contribute
    }
    for (uint16_t index : {ia, ib, ic}) {
      for (int k = 0; k < 3; ++k) {
        // Each face adds its unit normal, so at a shared vertex a large face weighs no more than a
        // small one.
        sums[index * 3 + k] += n[k] / length;
      }
    }
  }
  for (size_t v = 0; v < geometry.vertices.size(); ++v) {
    const double* s = &sums[v * 3];
    const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    MeshVertex& vertex = geometry.vertices[v];
    // Below 1e-12 the sum has no usable direction; for example, two opposite faces on the same
    // three vertices cancel to zero.
    if (length > 1e-12) {
      vertex.nx = float(s[0] / length);
      vertex.ny = float(s[1] / length);
      vertex.nz = float(s[2] / length);
    } else {
      vertex.nx = vertex.ny = vertex.nz = 0.0f;
    }
  }
}

bool ComputeBoundingSphere(const void* positions, uint32_t count, uint32_t stride, BoundingSphere& sphere) {
  sphere = BoundingSphere{};
  // A count of 0 returns before the division by count below. A stride under 12 bytes could not
  // hold x, y and z.
  if (!positions || count == 0 || stride < 3 * sizeof(float)) {
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(positions);
  auto position = [&](uint32_t i, float out[3]) {
    // memcpy reads the three floats from any byte offset without assuming alignment.
    std::memcpy(out, bytes + size_t(i) * stride, 3 * sizeof(float));
  };
  double sum[3] = {0, 0, 0};
  float p[3];
  for (uint32_t i = 0; i < count; ++i) {
    position(i, p);
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
  }
  for (int k = 0; k < 3; ++k) {
    // The centre is the average of the positions, not the centre of the smallest enclosing sphere:
    // points (0,0,0), (0,0,0) and (3,0,0) give centre (1,0,0) and radius 2.
    sphere.centre[k] = float(sum[k] / count);
  }
  double radiusSquared = 0;
  for (uint32_t i = 0; i < count; ++i) {
    position(i, p);
    const double dx = p[0] - sphere.centre[0], dy = p[1] - sphere.centre[1], dz = p[2] - sphere.centre[2];
    radiusSquared = std::max(radiusSquared, dx * dx + dy * dy + dz * dz);
  }
  sphere.radius = float(std::sqrt(radiusSquared));
  return true;
}

void SortFacesByAttribute(MeshGeometry& geometry) {
  const size_t faceCount = geometry.indices.size() / 3;
  // Missing attributes become 0 and extra ones are dropped, so there is exactly one per face.
  geometry.faceAttributes.resize(faceCount, 0);
  std::vector<size_t> order(faceCount);
  std::iota(order.begin(), order.end(), size_t{0});
  // stable_sort keeps the original face order inside each material.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return geometry.faceAttributes[a] < geometry.faceAttributes[b];
  });
  std::vector<uint16_t> indices(faceCount * 3);
  std::vector<uint32_t> attributes(faceCount);
  for (size_t f = 0; f < faceCount; ++f) {
    std::copy_n(geometry.indices.begin() + order[f] * 3, 3, indices.begin() + f * 3);
    attributes[f] = geometry.faceAttributes[order[f]];
  }
  geometry.indices = std::move(indices);
  geometry.faceAttributes = std::move(attributes);

  geometry.attributes.clear();
  for (size_t f = 0; f < faceCount; ++f) {
    // A new range starts whenever the attribute changes: sorted attributes 0, 0, 2, 2, 2 give
    // ranges {0, faces 0..1} and {2, faces 2..4}.
    if (geometry.attributes.empty() || geometry.attributes.back().attributeId != geometry.faceAttributes[f]) {
      geometry.attributes.push_back({geometry.faceAttributes[f], uint32_t(f), 0, 0, 0});
    }
    geometry.attributes.back().faceCount++;
  }
  for (MeshAttributeRange& range : geometry.attributes) {
    auto first = geometry.indices.begin() + range.faceStart * 3;
    auto last = first + range.faceCount * 3;
    // The vertex range spans the smallest to the largest index the run uses: indices between 4 and
    // 9 give vertexStart 4 and vertexCount 6, including any vertices in between that the run does
    // not use.
    const auto [low, high] = std::minmax_element(first, last);
    range.vertexStart = *low;
    range.vertexCount = uint32_t(*high) - *low + 1;
  }
}

}  // namespace gk
