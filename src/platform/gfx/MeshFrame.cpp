/*
 * Matrix product for the row-major MeshMatrix, and lookup by name over a frame tree.
 */
#include "platform/gfx/MeshFrame.h"

namespace gk {

// Plain row-by-column product, out[r][c] = sum over k of a[r][k] * b[k][c]. With row vectors, p x
// (a x b) applies a first and then b.
MeshMatrix MeshMultiply(const MeshMatrix& a, const MeshMatrix& b) {
  MeshMatrix out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += a[r * 4 + k] * b[k * 4 + c];
      }
      out[r * 4 + c] = sum;
    }
  }
  return out;
}

// This frame is checked before its children, so when names repeat the first match in pre-order
// wins.
const MeshFrame* MeshFrame::Find(const std::string& frameName) const {
  if (name == frameName) {
    return this;
  }
  for (const MeshFrame& child : children) {
    if (const MeshFrame* found = child.Find(frameName)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace gk
