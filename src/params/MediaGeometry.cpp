/*
 * Reads or writes the rectangle's six values and the quad's four corners, each as a named group.
 */
#include "params/MediaGeometry.h"

#include "params/ParamIO.h"

namespace gk {

void MediaRectangle::Transfer(FieldIO& io, const char* name) {
  io.BeginGroup(name);
  TransferValue(io, "left", left);
  TransferValue(io, "right", right);
  TransferValue(io, "top", top);
  TransferValue(io, "bottom", bottom);
  TransferValue(io, "centreX", centreX);
  TransferValue(io, "centreY", centreY);
  io.EndGroup();
}

void MediaQuad::Transfer(FieldIO& io, const char* name) {
  // One name per corner, matching the four entries of corners; the loop indexes both arrays alike.
  static const char* const kCornerNames[4] = {"corner0", "corner1", "corner2", "corner3"};
  io.BeginGroup(name);
  for (size_t i = 0; i < corners.size(); ++i) TransferValue(io, kCornerNames[i], corners[i]);
  io.EndGroup();
}

}  // namespace gk
