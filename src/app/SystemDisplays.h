// Monitor records and adapter descriptions from SDL's displays: each display is a monitor, driven by one
// adapter of its own (the GL renderer, named rendererName). Monitor handles are display index + 1.
#pragma once

#include <string_view>
#include <vector>

#include "app/DeviceChoice.h"
#include "platform/window/DisplayEnumeration.h"

namespace gk {

struct SystemDisplays {
  std::vector<MonitorRecord> monitors;
  std::vector<AdapterDescription> adapters;
};

// At most kMaxMonitors displays. Modes whose pixel format has no Direct3D equivalent are left out; a desktop
// mode without one counts as X8R8G8B8.
SystemDisplays DescribeDisplays(const std::vector<DisplayInfo>& displays, std::string_view rendererName);

// A stable 16-byte identifier for a renderer name, stored as "Adapter ID".
AdapterGuid AdapterGuidFromName(std::string_view rendererName);

}  // namespace gk
