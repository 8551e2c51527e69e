#include "platform/window/DisplayChangeWatch.h"

#include <algorithm>

namespace gk {

namespace {

std::vector<MonitorArea> Sorted(std::vector<MonitorArea> areas) {
  std::sort(areas.begin(), areas.end());
  return areas;
}

}  // namespace

namespace {

std::unique_ptr<DisplayChangeWatch::Source> SourceFor(const std::string& windowSystem) {
  if (windowSystem == "x11") return MakeX11MonitorSource();
  if (windowSystem == "wayland") return MakeWaylandMonitorSource();
  return nullptr;
}

}  // namespace

DisplayChangeWatch::DisplayChangeWatch(const std::string& windowSystem, std::uint32_t settleMilliseconds)
    : DisplayChangeWatch(SourceFor(windowSystem), settleMilliseconds) {}

DisplayChangeWatch::DisplayChangeWatch(std::unique_ptr<Source> watched, std::uint32_t settleMilliseconds)
    : source(std::move(watched)), settle(settleMilliseconds) {
  if (source) {
    source->Pump();
    accepted = Sorted(source->Monitors());
  }
}

DisplayChangeWatch::~DisplayChangeWatch() = default;

bool DisplayChangeWatch::Watching() const {
  return source != nullptr;
}

bool DisplayChangeWatch::LayoutChanged(std::uint32_t nowMilliseconds) {
  if (!source) return false;
  if (source->Pump()) {
    pending = true;
    lastNotice = nowMilliseconds;
  }
  if (!pending || nowMilliseconds - lastNotice < settle) return false;
  pending = false;
  std::vector<MonitorArea> now = Sorted(source->Monitors());
  // A burst that ends where it began (a mode set and set back, the same outputs again) is no change. A
  // moment with no monitor at all (every output off, or between a removal and an addition) waits for
  // the next one.
  if (now == accepted || now.empty()) return false;
  accepted = std::move(now);
  return true;
}

}  // namespace gk
