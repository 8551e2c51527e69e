// Notice of the monitors changing while a run goes on: a monitor switched on or off, plugged in or out,
// moved, or given another mode. SDL only learns the monitors when its video starts, so the window system
// is watched on a connection of our own: XRandR's notices on X11, the outputs and their modes on
// Wayland. Asked without waiting from the run's idle turn. Such changes come in bursts (an output off,
// the screen resized, the others moved), so a change is reported once the layout has stayed still for a
// moment, and only when it differs from the layout last reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gk {

// A monitor's area in global pixels.
struct MonitorArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MonitorArea&) const = default;
  auto operator<=>(const MonitorArea&) const = default;
};

class DisplayChangeWatch {
 public:
  // A window system's view of the monitors.
  class Source {
   public:
    virtual ~Source() = default;
    // Reads what has arrived, without waiting; true when anything about the monitors did.
    virtual bool Pump() = 0;
    virtual std::vector<MonitorArea> Monitors() = 0;
  };

  // windowSystem: "x11" or "wayland" (SDL's video driver name); with anything else, or when the window
  // system cannot be reached, nothing is watched and no change is ever reported.
  explicit DisplayChangeWatch(const std::string& windowSystem, std::uint32_t settleMilliseconds = 400);
  // Watches the given source (null: nothing).
  explicit DisplayChangeWatch(std::unique_ptr<Source> source, std::uint32_t settleMilliseconds = 400);
  ~DisplayChangeWatch();
  DisplayChangeWatch(const DisplayChangeWatch&) = delete;
  DisplayChangeWatch& operator=(const DisplayChangeWatch&) = delete;

  bool Watching() const;
  // Handles what the window system has sent so far. True once per change, when the monitors have been
  // still for the settling time (nowMilliseconds: any steadily rising clock) and their layout differs from
  // the one at the start or at the last report.
  bool LayoutChanged(std::uint32_t nowMilliseconds);
  // The monitors as last reported (at the start: as they were then), sorted.
  const std::vector<MonitorArea>& Layout() const { return accepted; }

 private:
  std::unique_ptr<Source> source;
  std::uint32_t settle;
  std::vector<MonitorArea> accepted;
  bool pending = false;
  std::uint32_t lastNotice = 0;
};

// The sources for each window system; null when the system cannot be reached.
std::unique_ptr<DisplayChangeWatch::Source> MakeX11MonitorSource();
std::unique_ptr<DisplayChangeWatch::Source> MakeWaylandMonitorSource();

}  // namespace gk
