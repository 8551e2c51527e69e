// The saver's windows on X11 through SDL: the full-screen windows of a Saver run (one per monitor), the
// 600 x 400 window of a Test run, and the window a host hands us (preview, -window-id, -root,
// $XSCREENSAVER_WINDOW), wrapped so that GL can draw into it. Also turns SDL's events into the events
// the saver's input rules know.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DisplayRecords.h"
#include "app/SaverInput.h"

struct SDL_Window;

namespace gk {

// SDL's video subsystem with the hints the saver needs. False with a reason when there is no display.
bool InitSaverVideo(std::string* error);
void QuitSaverVideo();

// X11 window ids as a host gives them.
namespace x11 {
// The root window of the default screen; 0 without a display.
WindowId DefaultRoot();
// Whether the window exists now. Errors of the query never end the process.
bool WindowExists(WindowId window);
// The same over a connection of our own (OpenConnection; null when there is no display).
void* OpenConnection();
void CloseConnection(void* connection);
bool WindowExistsOn(void* connection, WindowId window);
// From now on X errors (a host's window destroyed under us) are ignored instead of ending the process.
void InstallQuietErrorHandler();
// The X id of an SDL window, and SDL's own connection; 0 and null on other window systems.
WindowId WindowOf(SDL_Window* window);
void* ConnectionOf(SDL_Window* window);
// Waits until the server has handled every request of the connection and sent every event they caused.
void Sync(void* connection);
}  // namespace x11

// What the loop gets from the window system.
struct WindowEvent {
  enum class Kind { Nothing, Input, Media, Expose, Quit, Other };
  Kind kind = Kind::Nothing;
  SaverEvent input;
  int mediaCode = 0;
  std::uintptr_t window = 0;  // the window an Expose is for
};

class SaverWindows {
 public:
  SaverWindows() = default;
  ~SaverWindows();
  SaverWindows(const SaverWindows&) = delete;
  SaverWindows& operator=(const SaverWindows&) = delete;

  // A full-screen window on the display (SDL's index), which covers rect (global pixels). 0 on failure.
  std::uintptr_t CreateMonitorWindow(int displayIndex, const ScreenRect& rect, const std::string& title,
                                     bool hideCursor);
  // An ordinary window whose client area is width x height. 0 on failure.
  std::uintptr_t CreateTestWindow(int width, int height, const std::string& title);
  // The host's window, wrapped for GL drawing. 0 with a reason when it does not exist or cannot be used.
  std::uintptr_t WrapForeignWindow(WindowId xid, std::string* error);

  // The window's client rectangle (0, 0, width, height).
  static ScreenRect ClientRect(std::uintptr_t window);
  static SDL_Window* Sdl(std::uintptr_t window) { return reinterpret_cast<SDL_Window*>(window); }

  // The next waiting event, or Kind::Nothing when the queue is empty. Focus loss is reported only when no
  // window of ours holds the keyboard focus any more (not when it moves from one of ours to another).
  WindowEvent Poll();
  // False once another program destroyed one of the run's windows: the host's, or one of our own.
  bool WindowsAlive();
  // Throws away the pointer motion that has reached us so far (movement while the windows appeared).
  void DropQueuedMotion();
  // Destroys every window (a host's window is only let go).
  void DestroyAll();

  const std::vector<std::uintptr_t>& Windows() const { return windows; }

 private:
  bool OwnsWindowId(std::uint32_t sdlWindowId) const;
  // Remembers the window's X id for WindowsAlive (nothing on other window systems).
  void Watch(SDL_Window* window);

  std::vector<std::uintptr_t> windows;
  WindowId foreignWindow = 0;
  std::vector<WindowId> watched;  // X ids of the run's windows (ours and the host's)
  void* hostDisplay = nullptr;    // our own X connection for asking whether they still exist
  bool hadFocus = false;
  int focusLossChecks = 0;
};

}  // namespace gk
