#pragma once
// Brush meshes that are grids over the four corners of a brush quad: a grid of cells × cells cells,
// (cells + 1)² vertices, two triangles per cell, positions interpolated bilinearly between the corners.
// A row runs from the corner 0 - corner 1 side to the corner 2 - corner 3 side; the rows run from
// corner 0 towards corner 1.
#include "effects/EffectDraw.h"
#include "params/MediaGeometry.h"

namespace gk {

enum class GridCoordinates {
  Picture,  // texture coordinates = position / picture size (SceneMetrics)
  Brush,    // the brush's own: corner 0 (0, 0), corner 1 (0, v), corner 2 (u, 0), corner 3 (u, v)
};

// Fills `mesh`; `uMax` and `vMax` are the brush coordinates of corner 3 (GridCoordinates::Brush).
bool BuildBrushGrid(EffectMesh& mesh, const MediaQuad& quad, int cells, GridCoordinates coordinates,
                    float uMax = 1.0f, float vMax = 1.0f);

}  // namespace gk
