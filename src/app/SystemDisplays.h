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

// The part of a renderer name that names the device: drivers append their own and their compiler's
// versions in trailing parentheses ("llvmpipe (LLVM 15.0.6, 256 bits)", "AMD Radeon RX 580 (polaris10,
// LLVM 15.0.7, DRM 3.49, 6.1.0-18-amd64)"), which change with every driver upgrade. Those trailing groups
// and surrounding spaces go; parentheses inside the name ("Intel(R)") stay.
std::string_view AdapterIdentityName(std::string_view rendererName);

// A 16-byte identifier for a renderer, stored as "Adapter ID": the same for every version of its driver.
AdapterGuid AdapterGuidFromName(std::string_view rendererName);

}  // namespace gk
