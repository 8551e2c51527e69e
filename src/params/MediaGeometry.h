#pragma once
// Placement parameters: a rectangle in pixels of the slide's drawing area, and a quad of four corners.
#include <array>
#include <cstdint>

#include "document/FieldIO.h"
#include "params/MediaParam.h"
#include "platform/math/Matrix.h"

namespace gk {

class MediaRectangle {
 public:
  MediaRectangle() = default;
  MediaRectangle(int32_t l, int32_t r, int32_t t, int32_t b) : left(l), right(r), top(t), bottom(b) {}

  // Six int32 (left, right, top, bottom, centreX, centreY), read straight into the values: no
  // listener runs.
  void Transfer(FieldIO& io, const char* name);

  MediaParamT<int32_t> left;
  MediaParamT<int32_t> right;
  MediaParamT<int32_t> top;
  MediaParamT<int32_t> bottom;
  // A point inside the rectangle; only the static-object kinds give it a use (their sprite centre).
  MediaParamTB<int32_t> centreX;
  MediaParamTB<int32_t> centreY;
};

class MediaQuad {
 public:
  // Twelve float32, corner by corner (x, y, z each), read straight into the values.
  void Transfer(FieldIO& io, const char* name);

  std::array<MediaParamT<Vector3>, 4> corners;
};

}  // namespace gk
