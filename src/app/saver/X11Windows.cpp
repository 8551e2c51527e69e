// Questions about X11 windows that a host owns. Kept apart: Xlib's macros clash with ordinary names.
// Our header first: Xlib defines None, which names an enumerator there.
// clang-format off
#include "app/saver/SaverWindows.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// clang-format on

namespace gk::x11 {

namespace {

// Errors about windows that may be gone are noted, never fatal.
int QuietErrorHandler(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

void InstallQuietErrorHandler() {
  XSetErrorHandler(QuietErrorHandler);
}

namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

WindowId WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return X11Info(window, info) ? static_cast<WindowId>(info.info.x11.window) : 0;
}

void* ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return X11Info(window, info) ? info.info.x11.display : nullptr;
}

void Sync(void* connection) {
  if (connection) XSync(static_cast<Display*>(connection), False);
}

void* OpenConnection() {
  return XOpenDisplay(nullptr);
}

void CloseConnection(void* connection) {
  if (connection) XCloseDisplay(static_cast<Display*>(connection));
}

bool WindowExistsOn(void* connection, WindowId window) {
  auto* display = static_cast<Display*>(connection);
  if (window == 0 || !display) return false;
  auto previous = XSetErrorHandler(QuietErrorHandler);
  XWindowAttributes attributes;
  const Status ok = XGetWindowAttributes(display, window, &attributes);
  XSync(display, False);
  XSetErrorHandler(previous);
  return ok != 0;
}

bool WindowExists(WindowId window) {
  void* connection = OpenConnection();
  const bool exists = WindowExistsOn(connection, window);
  CloseConnection(connection);
  return exists;
}

WindowId DefaultRoot() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  const auto root = static_cast<WindowId>(DefaultRootWindow(display));
  XCloseDisplay(display);
  return root;
}

}  // namespace gk::x11
