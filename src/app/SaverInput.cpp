/*
 * Decides for each event whether the run ends. ended latches: once it is set, every later call
 * returns true. The two helpers set ended only for the modes they cover and return ended either
 * way, so an event that ends no run in this mode returns false.
 */
#include "app/SaverInput.h"

namespace gk {

bool SaverInput::EndOnInput() {
  if (mode == RunMode::Saver || mode == RunMode::Test) ended = true;
  return ended;
}

bool SaverInput::EndOnDestroy() {
  if (mode == RunMode::Preview || mode == RunMode::Test) ended = true;
  return ended;
}

bool SaverInput::OnEvent(const SaverEvent& event) {
  // The latch: later events are not examined.
  if (ended) return true;
  switch (event.type) {
    case SaverEventType::KeyDown:
    case SaverEventType::ButtonDown:
    case SaverEventType::FocusLost:
      // A test run is only ended by closing its window.
      return mode != RunMode::Test && EndOnInput();
    case SaverEventType::MouseMove:
      if (mode == RunMode::Test) return false;
      // A repeated position is skipped; the first report always counts, because no pointer
      // position is (-1, -1) inside the window.
      if (event.x == lastX && event.y == lastY) return false;
      lastX = event.x;
      lastY = event.y;
      ++mouseMoveCount;
      // The count must exceed 5, so the sixth distinct position ends a Saver run.
      return mouseMoveCount > 5 && EndOnInput();
    case SaverEventType::SuspendRequest:
      // Ends Saver and Test runs through EndOnInput.
      return EndOnInput();
    case SaverEventType::WindowClosed:
      return EndOnDestroy();
    case SaverEventType::FocusGained:
      return false;
  }
  return false;
}

}  // namespace gk
