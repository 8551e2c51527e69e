/*
 * Builds a bilinear grid mesh across a quad's four corners and uploads it through EffectMesh::Set.
 * It emits vertices row by row and then two triangles per cell, with texture coordinates taken
 * either from picture pixels or from the brush's own range.
 */
#include "effects/BrushGrid.h"

#include "platform/math/Vector.h"
#include "scene/ViewState.h"

namespace gk {

bool BuildBrushGrid(EffectMesh& mesh, const MediaQuad& quad, int cells, GridCoordinates coordinates,
                    float uMax, float vMax) {
  // Any count below 1 becomes a single cell, so the grid always has at least four vertices and two
  // triangles.
  if (cells < 1) cells = 1;
  const SceneMetrics& metrics = CurrentSceneMetrics();
  const float pw = static_cast<float>(metrics.PictureWidth), ph = static_cast<float>(metrics.PictureHeight);
  const Vector3& c0 = quad.corners[0].value;
  const Vector3& c1 = quad.corners[1].value;
  const Vector3& c2 = quad.corners[2].value;
  const Vector3& c3 = quad.corners[3].value;
  std::vector<EffectVertex> vertices;
  vertices.reserve(static_cast<size_t>((cells + 1) * (cells + 1)));
  for (int row = 0; row <= cells; ++row)
    for (int column = 0; column <= cells; ++column) {
      const float s = static_cast<float>(column) / static_cast<float>(cells);
      const float r = static_cast<float>(row) / static_cast<float>(cells);
      // The parameter s moves along the c0–c2 and c1–c3 edges, and r blends between those two
      // points, so column 0 of row 0 is exactly c0 and the last vertex is c3.
      const Vector3 p = Vec3Lerp(Vec3Lerp(c0, c2, s), Vec3Lerp(c1, c3, s), r);
      if (coordinates == GridCoordinates::Picture)
        vertices.push_back({p.x, p.y, p.z, pw > 0 ? p.x / pw : 0.0f, ph > 0 ? p.y / ph : 0.0f});
      else
        vertices.push_back({p.x, p.y, p.z, s * uMax, r * vMax});
    }
  std::vector<uint16_t> indices;
  indices.reserve(static_cast<size_t>(cells * cells * 6));
  const int stride = cells + 1;
  for (int row = 0; row < cells; ++row)
    for (int column = 0; column < cells; ++column) {
      // Indices are cast to uint16_t, so they stay exact only while (cells + 1)² ≤ 65536, that is
      // while cells ≤ 255.
      const auto i = static_cast<uint16_t>(row * stride + column);
      const auto right = static_cast<uint16_t>(i + 1), below = static_cast<uint16_t>(i + stride),
                 diagonal = static_cast<uint16_t>(i + stride + 1);
      // With cells = 2 (stride 3), cell (0, 0) gives the triangles (0, 1, 3) and (3, 1, 4), and
      // the grid has 8 triangles in all.
      indices.insert(indices.end(), {i, right, below, below, right, diagonal});
    }
  return mesh.Set(vertices, indices);
}

}  // namespace gk
