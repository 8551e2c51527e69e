// The guard's view of the pointer and keyboard, over an X11 connection of its own. Kept apart: Xlib's
// macros clash with ordinary names.
#include <X11/Xlib.h>

#include <cstring>
#include <memory>

#include "app/saver/StallGuard.h"

namespace gk {

InputProbe MakeX11InputProbe() {
  struct Connection {
    Display* display = nullptr;
    bool tried = false;
    ~Connection() {
      if (display) XCloseDisplay(display);
    }
  };
  auto connection = std::make_shared<Connection>();
  return [connection]() -> std::optional<InputSnapshot> {
    if (!connection->tried) {
      connection->tried = true;
      connection->display = XOpenDisplay(nullptr);
    }
    Display* display = connection->display;
    if (!display) return std::nullopt;
    InputSnapshot snapshot;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &snapshot.x, &snapshot.y, &windowX,
                       &windowY, &mask))
      return std::nullopt;
    snapshot.buttons = mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::memcpy(snapshot.keys.data(), keys, sizeof keys);
    return snapshot;
  };
}

}  // namespace gk
