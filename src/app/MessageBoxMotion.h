// The drifting error box of error mode: where it is placed, how it moves and bounces, and which window
// areas must be repainted. The drawing itself is the window layer's.
#pragma once

#include "app/DisplayRecords.h"

namespace gk {

constexpr float kMessageBoxWidth = 300.0f;
constexpr float kMessageBoxHeight = 150.0f;

struct MessageBoxUpdate {
  bool repaintAll = false;  // first placement in a preview: repaint the whole window once
  bool moved = false;       // the box's whole-pixel position changed: repaint oldRect and newRect
  ScreenRect oldRect;
  ScreenRect newRect;
};

// The box as whole pixels (coordinates truncated).
ScreenRect MessageBoxRect(const MessageBoxGeometry& box);

// One update of a window's box inside bounds (window client pixels) after dt seconds. The first call
// places the box: in a preview it fills the bounds and never moves; otherwise a 300 x 150 box centred in
// the bounds, crossing them in about 10 s horizontally and 20 s vertically. Later calls move it,
// reversing a speed when the step would carry the box past the edge it is heading for.
MessageBoxUpdate UpdateMessageBoxGeometry(MessageBoxGeometry& box, const ScreenRect& bounds, bool preview,
                                          float dt);

// Top of the text area that centres a text of height textHeight vertically in the box.
int MessageTextTop(const ScreenRect& box, int textHeight);

}  // namespace gk
