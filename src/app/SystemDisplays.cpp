/*
 * Builds monitor records and adapter descriptions from SDL's display list, one adapter per
 * display. Every adapter is named after the same renderer and shares one identifier. The
 * identifier is made of two 64-bit FNV-1a hashes of the renderer name after AdapterIdentityName
 * has trimmed it, so a driver's version suffixes do not change it. Modes whose pixel format has no
 * Direct3D number are dropped.
 */
#include "app/SystemDisplays.h"

#include <algorithm>

namespace gk {

namespace {

// Negative sizes or rates become 0 before the conversion to unsigned.
DisplayMode ToDisplayMode(const DisplayModeInfo& info, DisplayFormat format) {
  return DisplayMode{static_cast<std::uint32_t>(std::max(info.width, 0)),
                     static_cast<std::uint32_t>(std::max(info.height, 0)),
                     static_cast<std::uint32_t>(std::max(info.refreshRate, 0)), format};
}

std::uint64_t Fnv1a(std::string_view text, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    // The 64-bit FNV prime; the seed sets the offset basis.
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::string_view AdapterIdentityName(std::string_view name) {
  auto trimRight = [](std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  name = trimRight(name);
  // A trailing "(...)" after a space, again and again.
  while (!name.empty() && name.back() == ')') {
    int depth = 0;
    std::size_t open = std::string_view::npos;
    // Scanning from the end, depth counts closing parentheses, so a group with nested parentheses
    // is matched as a whole. Example: for "llvmpipe (LLVM 15.0.6, 256 bits)" the opening
    // parenthesis is at index 9, after a space, and "llvmpipe" remains.
    for (std::size_t i = name.size(); i-- > 0;) {
      if (name[i] == ')')
        ++depth;
      else if (name[i] == '(' && --depth == 0) {
        open = i;
        break;
      }
    }
    // A group not preceded by a space, as in "Intel(R)", stays; an unbalanced group ends the loop
    // as well.
    if (open == std::string_view::npos || open == 0 || name[open - 1] != ' ') break;
    const std::string_view rest = trimRight(name.substr(0, open));
    // A name made only of a parenthesised group is kept as it is.
    if (rest.empty()) break;
    name = rest;
  }
  return name;
}

AdapterGuid AdapterGuidFromName(std::string_view rendererName) {
  rendererName = AdapterIdentityName(rendererName);
  AdapterGuid guid{};
  std::uint64_t halves[2] = {Fnv1a(rendererName, 0xcbf29ce484222325ULL),
                             Fnv1a(rendererName, 0x84222325cbf29ce4ULL)};
  for (int i = 0; i < 16; ++i) guid[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
  return guid;
}

SystemDisplays DescribeDisplays(const std::vector<DisplayInfo>& displays, std::string_view rendererName) {
  SystemDisplays result;
  const AdapterGuid guid = AdapterGuidFromName(rendererName);
  for (const auto& display : displays) {
    if (result.monitors.size() == static_cast<std::size_t>(kMaxMonitors)) break;
    // Handles start at 1, so 0 keeps its meaning of "not attached to the desktop".
    const std::uintptr_t handle = result.monitors.size() + 1;

    MonitorRecord monitor;
    monitor.adapterName = std::string(rendererName);
    monitor.monitorName = display.name;
    monitor.monitorHandle = handle;
    monitor.desktopRect =
        ScreenRect{display.x, display.y, display.x + display.width, display.y + display.height};
    result.monitors.push_back(monitor);

    AdapterDescription adapter;
    adapter.description = std::string(rendererName);
    adapter.deviceIdentifier = guid;
    adapter.monitorHandle = handle;
    auto desktopFormat = static_cast<DisplayFormat>(D3DFormatFromSdl(display.desktopMode.pixelFormat));
    // An unknown desktop format falls back to X8R8G8B8, so the desktop mode always has a format.
    if (desktopFormat == DisplayFormat::Unknown) desktopFormat = DisplayFormat::X8R8G8B8;
    adapter.desktopMode = ToDisplayMode(display.desktopMode, desktopFormat);
    for (const auto& mode : display.modes) {
      auto format = static_cast<DisplayFormat>(D3DFormatFromSdl(mode.pixelFormat));
      if (format != DisplayFormat::Unknown) adapter.modes.push_back(ToDisplayMode(mode, format));
    }
    result.adapters.push_back(std::move(adapter));
  }
  return result;
}

}  // namespace gk
