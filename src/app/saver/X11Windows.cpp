// Questions about X11 windows that a host owns. Kept apart: Xlib's macros clash with ordinary names.
#include "app/saver/SaverWindows.h"

#include <X11/Xlib.h>

namespace gk::x11 {

namespace {

// Errors about windows that may be gone are noted, never fatal.
int QuietErrorHandler(Display*, XErrorEvent*) { return 0; }

}  // namespace

void InstallQuietErrorHandler() { XSetErrorHandler(QuietErrorHandler); }

void* OpenConnection() { return XOpenDisplay(nullptr); }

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
