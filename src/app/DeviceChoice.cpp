/*
 * Chooses, for each adapter, the device type, display mode, vertex processing behaviour and depth
 * format. CollectAdapters probes each adapter once, filters its modes through AcceptedModes, and
 * keeps for each device type only the modes whose format passes ChooseBehaviour and, when a depth
 * buffer is wanted, FindDepthStencilFormat. FindBestAdapter, MonitorsWithScreenDevices and the
 * Choose functions then read those records. SetUpFullScreenDevice and SetUpWindowedDevice build
 * requests for the caller's createDevice, and the full-screen one steps down through NextLowerMode
 * after each failure. The probe and createDevice both come from the caller, so these choices can
 * be exercised without a real device.
 */
#include "app/DeviceChoice.h"

#include <algorithm>
#include <cmath>

namespace gk {

namespace {

// Widened to 64 bits before the multiply, so large widths and heights cannot overflow 32 bits.
std::uint64_t Area(const DisplayModeEntry& e) {
  return std::uint64_t{e.width} * e.height;
}

// depthFormat stays Unknown when no depth buffer is wanted.
struct FormatChoice {
  std::uint32_t behaviour = 0;
  DisplayFormat depthFormat = DisplayFormat::Unknown;
};

// Behaviour and depth format for one format of one device type, or nullopt when the format cannot be used.
std::optional<FormatChoice> ChooseForFormat(AdapterProbe& probe, int adapter, const DeviceCaps& caps,
                                            DisplayFormat format, const AcceptDeviceFn& accept,
                                            const DeviceOptions& options) {
  auto behaviour = ChooseBehaviour(caps, format, accept);
  if (!behaviour) return std::nullopt;
  FormatChoice choice{*behaviour, DisplayFormat::Unknown};
  // When a depth buffer is wanted, a format that has no depth-stencil match is refused outright,
  // even if it has a usable behaviour.
  if (options.wantDepthBuffer) {
    auto depth = FindDepthStencilFormat(probe, adapter, caps.deviceType, format);
    if (!depth) return std::nullopt;
    choice.depthFormat = *depth;
  }
  return choice;
}

}  // namespace

std::vector<DisplayMode> AcceptedModes(const std::vector<DisplayMode>& modes) {
  std::vector<DisplayMode> accepted;
  for (const auto& m : modes) {
    // Modes below 640 x 400 are dropped before the duplicate check, so they never use up one of
    // the kMaxDistinctModes places.
    if (m.width < 640 || m.height < 400) continue;
    // Only width, height and format tell modes apart; the first mode with each triple is kept.
    bool known = std::any_of(accepted.begin(), accepted.end(), [&](const DisplayMode& a) {
      return a.width == m.width && a.height == m.height && a.format == m.format;
    });
    if (known) continue;
    // The cap applies before sorting, so which modes survive depends on the input order.
    if (accepted.size() == kMaxDistinctModes) break;
    accepted.push_back(m);
  }
  // Ascending by width, then by height, and within one size by descending format value;
  // stable_sort keeps the input order for equal keys.
  std::stable_sort(accepted.begin(), accepted.end(), [](const DisplayMode& a, const DisplayMode& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return static_cast<std::uint32_t>(a.format) > static_cast<std::uint32_t>(b.format);
  });
  return accepted;
}

std::optional<std::uint32_t> ChooseBehaviour(const DeviceCaps& caps, DisplayFormat format,
                                             const AcceptDeviceFn& accept) {
  // A null accept callback accepts every set of flags.
  auto accepts = [&](std::uint32_t flags) { return !accept || accept(caps, flags, format); };
  // Tried from the most hardware to the least: pure, hardware, mixed, then software. Software is
  // tried even when there is no hardware transform or when every hardware option is refused.
  if (caps.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
    if (caps.devCaps & D3DDEVCAPS_PUREDEVICE) {
      std::uint32_t pure = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
      if (accepts(pure)) return pure;
    }
    if (accepts(D3DCREATE_HARDWARE_VERTEXPROCESSING)) return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (accepts(D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DCREATE_MIXED_VERTEXPROCESSING;
  }
  if (accepts(D3DCREATE_SOFTWARE_VERTEXPROCESSING)) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  return std::nullopt;
}

std::optional<DisplayFormat> FindDepthStencilFormat(AdapterProbe& probe, int adapter, DeviceType type,
                                                    DisplayFormat backBufferFormat) {
  // D15S1 would come second, but it has fewer than the 16 depth bits asked for.
  constexpr DisplayFormat candidates[] = {DisplayFormat::D16, DisplayFormat::D24X8, DisplayFormat::D24S8,
                                          DisplayFormat::D24X4S4, DisplayFormat::D32};
  // The first candidate the probe allows with this back-buffer format wins, so D16 is taken
  // whenever it is allowed.
  for (DisplayFormat candidate : candidates) {
    if (probe.CheckDepthStencil(adapter, type, backBufferFormat, candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<AdapterRecord> CollectAdapters(const std::vector<AdapterDescription>& descriptions,
                                           std::vector<MonitorRecord>& monitors, AdapterProbe& probe,
                                           const AcceptDeviceFn& accept, const DeviceOptions& options) {
  std::vector<AdapterRecord> adapters;
  for (const auto& description : descriptions) {
    // Adapters past kMaxAdapters are not recorded at all; a is the index that this record will
    // have.
    if (adapters.size() == static_cast<std::size_t>(kMaxAdapters)) break;
    const int a = static_cast<int>(adapters.size());
    AdapterRecord record;
    record.description = description.description;
    record.deviceIdentifier = description.deviceIdentifier;
    record.monitorHandle = description.monitorHandle;
    record.desktopMode = description.desktopMode;

    // A zero monitor handle links no monitor. A match writes the link both ways, monitor to
    // adapter and adapter to monitor.
    for (std::size_t m = 0; m < monitors.size() && description.monitorHandle != 0; ++m) {
      if (monitors[m].monitorHandle == description.monitorHandle) {
        monitors[m].adapterIndex = a;
        record.monitorIndex = static_cast<int>(m);
        break;
      }
    }

    const std::vector<DisplayMode> modes = AcceptedModes(description.modes);
    // The desktop format goes first, so choices[0] below always refers to it, and canWindowed is
    // read from it.
    std::vector<DisplayFormat> formats{description.desktopMode.format};
    for (const auto& mode : modes) {
      if (std::find(formats.begin(), formats.end(), mode.format) == formats.end())
        formats.push_back(mode.format);
    }

    // HAL is tried before SW, so deviceTypes keeps that order, which ChooseFullScreenDeviceType
    // relies on to prefer HAL.
    for (DeviceType type : {DeviceType::HAL, DeviceType::SW}) {
      DeviceTypeRecord typeRecord;
      typeRecord.deviceType = type;
      typeRecord.caps = probe.GetDeviceCaps(a, type);
      typeRecord.caps.adapterOrdinal = a;
      typeRecord.caps.deviceType = type;
      typeRecord.name = type == DeviceType::HAL ? "HAL" : "SW";

      std::vector<std::optional<FormatChoice>> choices;
      for (DisplayFormat format : formats) {
        std::optional<FormatChoice> choice;
        // The Present flags record only that the probe supports the format, even when no behaviour
        // or depth format is found; the Usable flags need a mode that survives.
        if (probe.CheckDeviceType(a, type, format, format, false)) {
          (type == DeviceType::HAL ? record.halPresent : record.swPresent) = true;
          choice = ChooseForFormat(probe, a, typeRecord.caps, format, accept, options);
        }
        choices.push_back(choice);
      }
      for (const auto& mode : modes) {
        // Every mode's format was added to formats, so f is always a valid index.
        auto f = std::find(formats.begin(), formats.end(), mode.format) - formats.begin();
        const auto& choice = choices[f];
        if (!choice) continue;
        typeRecord.modes.push_back(
            DisplayModeEntry{mode.width, mode.height, mode.format, choice->behaviour, choice->depthFormat});
      }
      // A device type with no accepted modes is dropped below, even when it could run windowed.
      typeRecord.canWindowed = choices[0].has_value();
      if (!typeRecord.modes.empty()) {
        (type == DeviceType::HAL ? record.halUsable : record.swUsable) = true;
        record.deviceTypes.push_back(std::move(typeRecord));
      }
    }
    adapters.push_back(std::move(record));
  }
  return adapters;
}

bool AnyUsableDevice(const std::vector<AdapterRecord>& adapters) {
  return std::any_of(adapters.begin(), adapters.end(),
                     [](const AdapterRecord& a) { return a.halUsable || a.swUsable; });
}

// Monitors are checked in order: the first whose adapter is hardware-usable wins; otherwise the
// last software-usable one wins, or -1 when there is none.
int FindBestAdapter(const std::vector<MonitorRecord>& monitors, const std::vector<AdapterRecord>& adapters) {
  int softwareAdapter = -1;
  for (const auto& monitor : monitors) {
    int a = monitor.adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    if (adapters[a].halUsable) return a;
    if (adapters[a].swUsable) softwareAdapter = a;
  }
  return softwareAdapter;
}

std::vector<int> MonitorsWithScreenDevices(const std::vector<MonitorRecord>& monitors,
                                           std::vector<AdapterRecord>& adapters) {
  std::vector<int> result;
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    int a = monitors[m].adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    AdapterRecord& adapter = adapters[a];
    // An adapter whose hardware is disabled and that has no usable software device is marked to
    // stay black, which leaves it out below.
    if (adapter.disableHardware && !adapter.swUsable) adapter.leaveBlack = true;
    // At most kMaxScreenDevices monitors are returned, in monitor order; several monitors on one
    // adapter each appear.
    if (!adapter.leaveBlack && !adapter.deviceTypes.empty() &&
        result.size() < static_cast<std::size_t>(kMaxScreenDevices)) {
      result.push_back(static_cast<int>(m));
    }
  }
  return result;
}

std::optional<std::uint32_t> ChooseFullScreenDeviceType(const AdapterRecord& adapter) {
  std::optional<std::uint32_t> software;
  for (std::uint32_t i = 0; i < adapter.deviceTypes.size(); ++i) {
    DeviceType type = adapter.deviceTypes[i].deviceType;
    // HAL wins unless hardware is disabled; otherwise the last SW entry is used.
    if (type == DeviceType::HAL && !adapter.disableHardware) return i;
    if (type == DeviceType::SW) software = i;
  }
  return software;
}

std::optional<std::size_t> ChooseInitialMode(const AdapterRecord& adapter, const DeviceTypeRecord& type) {
  const auto& modes = type.modes;
  if (modes.empty()) return std::nullopt;
  // A savedWidth of 0 means no mode is saved. An exact saved match of width, height and format
  // beats both rules below.
  if (adapter.savedWidth != 0) {
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (modes[i].width == adapter.savedWidth && modes[i].height == adapter.savedHeight &&
          static_cast<std::uint32_t>(modes[i].format) == adapter.savedFormat) {
        return i;
      }
    }
  }

  std::optional<std::size_t> chosen;
  if (type.deviceType == DeviceType::SW) {
    // The smallest height (but not 400): its first 16-bit mode, or its last mode. The monitor keeps its
    // own mode, so a mode of its shape comes first; without one, the back buffer is widened to the shape.
    const auto& desktop = adapter.desktopMode;
    // Example with a 1920 x 1080 desktop and modes 640 x 480, 1280 x 720 and 1280 x 720: 640 x 480
    // is not of the same shape, so the smallest shaped height is 720. The first 720 mode that
    // Is16BitFormat accepts is returned, or else the last 720 mode.
    for (bool shaped : {true, false}) {
      auto candidate = [&](const DisplayModeEntry& m) {
        return m.height != 400 && (!shaped || SameShape(m.width, m.height, desktop.width, desktop.height));
      };
      std::optional<std::uint32_t> smallest;
      for (const auto& m : modes) {
        if (candidate(m) && (!smallest || m.height < *smallest)) smallest = m.height;
      }
      for (std::size_t i = 0; smallest && i < modes.size(); ++i) {
        if (modes[i].height != *smallest || !candidate(modes[i])) continue;
        if (Is16BitFormat(modes[i].format)) return i;
        chosen = i;
      }
      // The unshaped pass runs only when the shaped pass found no mode at all.
      if (chosen) break;
    }
  } else {
    // The desktop size: its first 32-bit mode, or its first mode.
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (modes[i].width != adapter.desktopMode.width || modes[i].height != adapter.desktopMode.height)
        continue;
      if (Is32BitFormat(modes[i].format)) return i;
      if (!chosen) chosen = i;
    }
  }
  if (chosen) return chosen;

  // Neither rule found a mode: the largest one, 32-bit formats first, and walk down from there.
  std::size_t best = 0;
  // On equal area the earlier mode stays, unless the later one is 32-bit and the earlier one is
  // not.
  for (std::size_t i = 1; i < modes.size(); ++i) {
    bool larger = Area(modes[i]) > Area(modes[best]);
    bool sameAndDeeper = Area(modes[i]) == Area(modes[best]) && Is32BitFormat(modes[i].format) &&
                         !Is32BitFormat(modes[best].format);
    if (larger || sameAndDeeper) best = i;
  }
  return best;
}

bool SameShape(std::uint32_t width, std::uint32_t height, std::uint32_t shapeWidth,
               std::uint32_t shapeHeight) {
  // A zero side is never of any shape, which also keeps the comparison away from degenerate
  // values.
  if (width == 0 || height == 0 || shapeWidth == 0 || shapeHeight == 0) return false;
  // Cross-multiplied in double, so there is no division and no overflow; the tolerance is 0.5% of
  // b. For 1366 x 768 against 1920 x 1080: a = 1475280, b = 1474560, difference 720 ≤ 7372.8, so
  // they match.
  const double a = double(width) * shapeHeight, b = double(height) * shapeWidth;
  return std::abs(a - b) <= 0.005 * b;
}

BackBufferSize FullScreenBackBufferSize(std::uint32_t width, std::uint32_t height, int monitorWidth,
                                        int monitorHeight) {
  if (monitorWidth <= 0 || monitorHeight <= 0 || height == 0 ||
      SameShape(width, height, std::uint32_t(monitorWidth), std::uint32_t(monitorHeight)))
    return BackBufferSize{width, height};
  // Example: a 1024 x 768 mode on a 1920 x 1080 monitor gives round(768 * 1920 / 1080) = 1365, so
  // the back buffer is 1365 x 768.
  const double shaped = std::round(double(height) * monitorWidth / monitorHeight);
  return BackBufferSize{static_cast<std::uint32_t>(std::clamp(shaped, 1.0, 16384.0)), height};
}

std::optional<std::size_t> NextLowerMode(const std::vector<DisplayModeEntry>& modes, std::size_t current) {
  if (current >= modes.size()) return std::nullopt;
  const DisplayModeEntry& cur = modes[current];
  // A 32-bit mode first steps to another format at the same size, keeping the resolution.
  if (Is32BitFormat(cur.format)) {
    for (std::size_t i = 0; i < modes.size(); ++i) {
      if (i != current && modes[i].width == cur.width && modes[i].height == cur.height &&
          !Is32BitFormat(modes[i].format)) {
        return i;
      }
    }
  }
  std::optional<std::size_t> best;
  std::uint64_t bestArea = 0;
  bool best32 = false;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Only modes strictly smaller in area than the current one are candidates, so the sequence of
    // steps in SetUpFullScreenDevice always comes to an end.
    if (i == current || Area(modes[i]) >= Area(cur)) continue;
    std::uint64_t area = Area(modes[i]);
    bool is32 = Is32BitFormat(modes[i].format);
    bool replaces = !best || (best32 ? area > bestArea : area >= bestArea) || (!best32 && is32);
    if (replaces) {
      best = i;
      bestArea = area;
      best32 = is32;
    }
  }
  return best;
}

DeviceSetupResult SetUpFullScreenDevice(int adapterIndex, AdapterRecord& adapter,
                                        const DeviceOptions& options, bool storeModes,
                                        const CreateDeviceFn& createDevice) {
  DeviceSetupResult setup;
  auto typeIndex = ChooseFullScreenDeviceType(adapter);
  if (!typeIndex) {
    setup.result = ErrNoHardwareDevice;
    return setup;
  }
  adapter.currentDeviceTypeIndex = *typeIndex;
  DeviceTypeRecord& type = adapter.deviceTypes[*typeIndex];
  // Cleared before the choice, so an early failure leaves no stale mode index behind.
  type.currentModeIndex = kNoIndex;
  auto mode = ChooseInitialMode(adapter, type);
  if (!mode) {
    setup.result = ErrNoHardwareDevice;
    return setup;
  }

  // Each failed create steps to the next lower mode; retried becomes true after the first failure.
  for (bool retried = false;; retried = true) {
    type.currentModeIndex = static_cast<std::uint32_t>(*mode);
    const DisplayModeEntry& entry = type.modes[*mode];
    setup.request =
        DeviceRequest{adapterIndex,
                      type.deviceType,
                      entry.behaviour,
                      false,
                      entry.width,
                      entry.height,
                      entry.format,
                      options.wantDepthBuffer,
                      options.wantDepthBuffer ? entry.depthStencilFormat : DisplayFormat::Unknown};
    setup.result = createDevice(setup.request);
    if (!IsFailure(setup.result)) {
      // A mode reached only after a failure is saved when storeModes is set, so ChooseInitialMode
      // picks it first next time; storeSavedMode tells the caller to persist it.
      if (retried && storeModes) {
        adapter.savedWidth = entry.width;
        adapter.savedHeight = entry.height;
        adapter.savedFormat = static_cast<std::uint32_t>(entry.format);
        setup.storeSavedMode = true;
      }
      return setup;
    }
    mode = NextLowerMode(type.modes, *mode);
    // Out of modes: setup holds the last request that failed and its result.
    if (!mode) return setup;
  }
}

DeviceSetupResult SetUpWindowedDevice(int adapterIndex, AdapterRecord& adapter, AdapterProbe& probe,
                                      const AcceptDeviceFn& accept, const DeviceOptions& options,
                                      const CreateDeviceFn& createDevice) {
  DeviceSetupResult setup;
  std::optional<std::uint32_t> typeIndex;
  // Disabled hardware skips the HAL search. Otherwise the first HAL entry that can run windowed
  // wins; failing that, the last SW entry that can.
  for (std::uint32_t i = 0; i < adapter.deviceTypes.size() && !adapter.disableHardware; ++i) {
    if (adapter.deviceTypes[i].deviceType == DeviceType::HAL && adapter.deviceTypes[i].canWindowed) {
      typeIndex = i;
      break;
    }
  }
  if (!typeIndex) {
    for (std::uint32_t i = 0; i < adapter.deviceTypes.size(); ++i) {
      if (adapter.deviceTypes[i].deviceType == DeviceType::SW && adapter.deviceTypes[i].canWindowed)
        typeIndex = i;
    }
  }
  adapter.currentDeviceTypeIndex = typeIndex ? *typeIndex : kNoIndex;
  if (!typeIndex) {
    setup.result = ErrNoHardwareDevice;
    return setup;
  }
  const DeviceTypeRecord& type = adapter.deviceTypes[*typeIndex];

  const DisplayFormat desktop = adapter.desktopMode.format;
  // Tried in this order, with the desktop format first; when it equals one of the fixed formats,
  // that format is simply probed again.
  const DisplayFormat formats[] = {desktop, DisplayFormat::A8R8G8B8, DisplayFormat::X8R8G8B8,
                                   DisplayFormat::A1R5G5B5, DisplayFormat::R5G6B5};
  for (DisplayFormat format : formats) {
    if (!probe.CheckDeviceType(adapterIndex, type.deviceType, desktop, format, true)) continue;
    auto choice = ChooseForFormat(probe, adapterIndex, type.caps, format, accept, options);
    if (!choice) continue;
    // A width and height of 0 together with the windowed flag leave the size to the window.
    setup.request = DeviceRequest{adapterIndex, type.deviceType,         choice->behaviour,  true, 0, 0,
                                  format,       options.wantDepthBuffer, choice->depthFormat};
    setup.result = createDevice(setup.request);
    // Only the first format that passes both checks is handed to createDevice; if it fails, that
    // failure is returned and no further formats are tried.
    return setup;
  }
  // No format passed both the probe and the behaviour and depth checks.
  setup.result = hr::E_FAIL;
  return setup;
}

}  // namespace gk
