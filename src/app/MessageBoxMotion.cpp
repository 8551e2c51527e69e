/*
 * Places and moves the error box one frame at a time. A width of 0 marks an unplaced box, so the
 * first call places it and later calls move it. Each call returns the old and new whole-pixel
 * rectangles, so the caller repaints only what changed.
 */
#include "app/MessageBoxMotion.h"

namespace gk {

ScreenRect MessageBoxRect(const MessageBoxGeometry& box) {
  // static_cast truncates toward zero, so a box at x = 12.9 starts at pixel 12.
  return ScreenRect{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.x + box.width),
                    static_cast<int>(box.y + box.height)};
}

MessageBoxUpdate UpdateMessageBoxGeometry(MessageBoxGeometry& box, const ScreenRect& bounds, bool preview,
                                          float dt) {
  MessageBoxUpdate update;
  if (box.width == 0) {
    if (preview) {
      box = MessageBoxGeometry{0, 0, static_cast<float>(bounds.Width()), static_cast<float>(bounds.Height()),
                               0, 0};
      update.repaintAll = true;
    } else {
      box.width = kMessageBoxWidth;
      box.height = kMessageBoxHeight;
      // Centring example: bounds 0 to 800 give x = (800 - 300) / 2 = 250.
      box.x = (bounds.left + bounds.right - kMessageBoxWidth) * 0.5f;
      box.y = (bounds.top + bounds.bottom - kMessageBoxHeight) * 0.5f;
      // Speeds are in pixels per second: an 800-pixel-wide area gives vx = 80, so one crossing
      // takes about 10 s.
      box.vx = static_cast<float>(bounds.right - bounds.left) / 10;
      box.vy = static_cast<float>(bounds.bottom - bounds.top) / 20;
    }
    update.newRect = MessageBoxRect(box);
    // On placement both rectangles are equal and moved stays false.
    update.oldRect = update.newRect;
    return update;
  }
  // A placed preview box fills its window and is left as it is: nothing to repaint.
  if (preview) return update;

  update.oldRect = MessageBoxRect(box);
  // The test uses the coming step, so the speed is reversed before the box would pass the edge,
  // and the step below then moves it away from that edge.
  if (box.vx > 0 && box.x + box.width + box.vx * dt > bounds.right)
    box.vx = -box.vx;
  else if (box.vx < 0 && box.x + box.vx * dt < bounds.left)
    box.vx = -box.vx;
  if (box.vy > 0 && box.y + box.height + box.vy * dt > bounds.bottom)
    box.vy = -box.vy;
  else if (box.vy < 0 && box.y + box.vy * dt < bounds.top)
    box.vy = -box.vy;
  box.x += box.vx * dt;
  box.y += box.vy * dt;
  update.newRect = MessageBoxRect(box);
  // Only whole-pixel movement counts: a sub-pixel step keeps moved false.
  update.moved = update.newRect.left != update.oldRect.left || update.newRect.top != update.oldRect.top;
  return update;
}

int MessageTextTop(const ScreenRect& box, int textHeight) {
  // Integer division. Example: box top 100 and bottom 250 with a text of height 20 give (350 - 20)
  // / 2 = 165.
  return (box.top + box.bottom - textHeight) / 2;
}

}  // namespace gk
