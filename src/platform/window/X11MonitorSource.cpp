// The monitors of an X11 display through XRandR, on a connection of our own. Kept apart: Xlib's macros
// clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/window/DisplayChangeWatch.h"

namespace gk {

namespace {

class X11MonitorSource final : public DisplayChangeWatch::Source {
 public:
  explicit X11MonitorSource(Display* display) : display(display), root(DefaultRootWindow(display)) {
    XRRSelectInput(display, root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    XFlush(display);
  }
  ~X11MonitorSource() override { XCloseDisplay(display); }

  bool Pump() override {
    bool arrived = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      XRRUpdateConfiguration(&event);
      arrived = true;
    }
    return arrived;
  }

  std::vector<MonitorArea> Monitors() override {
    std::vector<MonitorArea> areas;
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count)) {
      for (int i = 0; i < count; ++i)
        areas.push_back(MonitorArea{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
      XRRFreeMonitors(monitors);
    }
    return areas;
  }

 private:
  Display* display;
  Window root;
};

}  // namespace

std::unique_ptr<DisplayChangeWatch::Source> MakeX11MonitorSource() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Monitors as a list need RandR 1.5; an older server is not watched.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<X11MonitorSource>(display);
}

}  // namespace gk
