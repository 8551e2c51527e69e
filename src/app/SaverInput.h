// Which input ends a run. The window layer turns its events into SaverEvents and ends the run when
// OnEvent says so.
//
//   Saver:   a key press, a mouse button press, the sixth distinct mouse position, the application losing
//            focus, a suspend request;
//   Test:    closing the window, a suspend request (input does not end it);
//   Preview: closing (destruction of) the window;
//   other modes: nothing here ends them.
//
// Mouse positions are counted from the end of device initialisation (ResetMouseMoveCount): a position
// equal to the previous one does not count, and the count never restarts the remembered position, which
// starts at (-1, -1) and lives as long as the object.
#pragma once

#include <cstdint>

#include "app/RunMode.h"

namespace gk {

enum class SaverEventType {
  KeyDown,
  ButtonDown,
  MouseMove,  // x, y: pointer position in the window
  FocusLost,  // the application as a whole lost the focus (not a move between its own windows)
  FocusGained,
  SuspendRequest,  // the system is about to sleep
  WindowClosed,    // the run's window was closed or destroyed
};

struct SaverEvent {
  SaverEventType type = SaverEventType::KeyDown;
  int x = 0;
  int y = 0;
};

class SaverInput {
 public:
  explicit SaverInput(RunMode mode) : mode(mode) {}

  // True when the event ends the run. Once ended, every later event answers true as well.
  bool OnEvent(const SaverEvent& event);

  // At the end of device initialisation: movement during start-up does not count.
  void ResetMouseMoveCount() { mouseMoveCount = 0; }
  std::uint32_t MouseMoveCount() const { return mouseMoveCount; }
  bool Ended() const { return ended; }

  // The pointer is hidden over the saver's windows in Saver runs only.
  bool HidesCursor() const { return mode == RunMode::Saver; }

 private:
  bool EndOnInput();    // ends Saver and Test runs
  bool EndOnDestroy();  // ends Preview and Test runs

  RunMode mode;
  std::uint32_t mouseMoveCount = 0;
  int lastX = -1;
  int lastY = -1;
  bool ended = false;
};

}  // namespace gk
