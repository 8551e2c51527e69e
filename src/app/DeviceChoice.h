// The device choice: which adapters can render, in which device types and full-screen modes, which adapter
// a windowed run uses, which monitors get a screen device, and the fallback to lower modes when a device
// cannot be made.
//
// Everything here works on plain records and asks the rendering platform only through AdapterProbe, so the
// rules can be exercised on made-up displays.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/DisplayRecords.h"
#include "app/SaverErrors.h"

namespace gk {

// What the rendering platform can tell about an adapter.
class AdapterProbe {
 public:
  virtual ~AdapterProbe() = default;
  virtual DeviceCaps GetDeviceCaps(int adapter, DeviceType type) = 0;
  // Can the device type render into backBufferFormat while the display runs adapterFormat?
  virtual bool CheckDeviceType(int adapter, DeviceType type, DisplayFormat adapterFormat,
                               DisplayFormat backBufferFormat, bool windowed) = 0;
  // Can depthFormat be a depth-stencil buffer beside a backBufferFormat render target?
  virtual bool CheckDepthStencil(int adapter, DeviceType type, DisplayFormat backBufferFormat,
                                 DisplayFormat depthFormat) = 0;
};

// The AcceptDevice hook: true accepts the device type (caps), vertex processing (behaviour) and format.
using AcceptDeviceFn =
    std::function<bool(const DeviceCaps& caps, std::uint32_t behaviour, DisplayFormat format)>;

// What the platform reports about one adapter before the choice.
struct AdapterDescription {
  std::string description;
  AdapterGuid deviceIdentifier{};
  std::uintptr_t monitorHandle = 0;  // the monitor it shows on
  DisplayMode desktopMode;
  std::vector<DisplayMode> modes;  // every full-screen mode it lists, refresh rates included
};

// The distinct modes of at least 640 x 400 (refresh rates merged; at most kMaxDistinctModes, the first
// ones listed), sorted by width, then height, then format value descending.
std::vector<DisplayMode> AcceptedModes(const std::vector<DisplayMode>& modes);

// The vertex processing for a device type and format: pure hardware, hardware, mixed, then software, as
// the caps allow; the first that accept takes. nullopt when none is accepted.
std::optional<std::uint32_t> ChooseBehaviour(const DeviceCaps& caps, DisplayFormat format,
                                             const AcceptDeviceFn& accept);

// The depth-stencil format for a back-buffer format (16 depth bits at least): D16, D24X8, D24S8, D24X4S4,
// D32, the first the probe accepts.
std::optional<DisplayFormat> FindDepthStencilFormat(AdapterProbe& probe, int adapter, DeviceType type,
                                                    DisplayFormat backBufferFormat);

struct DeviceOptions {
  bool wantDepthBuffer = false;
};

// Builds the adapter records (at most kMaxAdapters; further adapters are left out) and links each adapter
// with the first monitor of the same handle.
std::vector<AdapterRecord> CollectAdapters(const std::vector<AdapterDescription>& descriptions,
                                           std::vector<MonitorRecord>& monitors, AdapterProbe& probe,
                                           const AcceptDeviceFn& accept, const DeviceOptions& options);

// True when some adapter has a usable hardware or software device.
bool AnyUsableDevice(const std::vector<AdapterRecord>& adapters);

// The adapter of a windowed run: the first (in monitor order) with a usable hardware device, else the last
// with a usable software device; -1 when none.
int FindBestAdapter(const std::vector<MonitorRecord>& monitors, const std::vector<AdapterRecord>& adapters);

// The monitors (indices, in order) that get a full-screen screen device. Forces leaveBlack on an adapter
// whose hardware is disabled and that has no usable software device.
std::vector<int> MonitorsWithScreenDevices(const std::vector<MonitorRecord>& monitors,
                                           std::vector<AdapterRecord>& adapters);

// Index of the device type a full-screen device uses: the first HAL unless hardware is disabled, else the
// last SW. nullopt when none.
std::optional<std::uint32_t> ChooseFullScreenDeviceType(const AdapterRecord& adapter);

// Index of the mode a full-screen device starts with: the saved mode when listed; else for SW the smallest
// height (not 400) among the modes of the desktop's shape, or among all modes when none has that shape,
// preferring 16-bit formats; for HAL the desktop size, preferring 32-bit formats; failing
// those, the largest mode, preferring 32-bit formats. nullopt only for an empty list.
std::optional<std::size_t> ChooseInitialMode(const AdapterRecord& adapter, const DeviceTypeRecord& type);

// The back buffer of a full-screen device whose mode is width x height on a monitor of monitorWidth x
// monitorHeight. The monitor keeps its own mode and the back buffer is scaled onto it, so the back buffer
// takes the monitor's shape: the mode's height, and the width that gives the monitor's aspect (the mode
// itself when its shape is already the monitor's, or the monitor's size is unknown).
struct BackBufferSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const BackBufferSize&) const = default;
};
BackBufferSize FullScreenBackBufferSize(std::uint32_t width, std::uint32_t height, int monitorWidth,
                                        int monitorHeight);

// Whether width x height has the shape of shapeWidth x shapeHeight (within half a percent).
bool SameShape(std::uint32_t width, std::uint32_t height, std::uint32_t shapeWidth,
               std::uint32_t shapeHeight);

// The mode to try after modes[current] failed: the same size in a format that is not 32-bit when current
// is 32-bit, else the largest smaller mode, preferring 32-bit formats. nullopt when there is none.
std::optional<std::size_t> NextLowerMode(const std::vector<DisplayModeEntry>& modes, std::size_t current);

// One device to create.
struct DeviceRequest {
  int adapterIndex = -1;
  DeviceType deviceType = DeviceType::HAL;
  std::uint32_t behaviour = 0;
  bool windowed = false;
  std::uint32_t width = 0;  // full screen: the mode; windowed: 0 = the window's size
  std::uint32_t height = 0;
  DisplayFormat backBufferFormat = DisplayFormat::Unknown;
  bool autoDepthStencil = false;
  DisplayFormat depthStencilFormat = DisplayFormat::Unknown;
  bool operator==(const DeviceRequest&) const = default;
};

// Makes the device (the platform's CreateDevice); a failure code when it cannot.
using CreateDeviceFn = std::function<HResult(const DeviceRequest&)>;

struct DeviceSetupResult {
  HResult result = hr::E_FAIL;
  DeviceRequest request;        // the request that succeeded (or the last one tried)
  bool storeSavedMode = false;  // a lower mode worked: savedWidth/Height/Format now hold it, store them
};

// A full-screen device for the adapter, walking down the modes while creation fails. Sets the adapter's
// current device type and the type's current mode. When a lower mode worked and storeModes is set, the
// adapter's saved mode becomes the mode that worked.
DeviceSetupResult SetUpFullScreenDevice(int adapterIndex, AdapterRecord& adapter,
                                        const DeviceOptions& options, bool storeModes,
                                        const CreateDeviceFn& createDevice);

// A windowed device (Preview, Test) for the adapter: the first HAL type that renders windowed unless
// hardware is disabled, else the last such SW type; the first back-buffer format of desktop, A8R8G8B8,
// X8R8G8B8, A1R5G5B5, R5G6B5 that passes.
DeviceSetupResult SetUpWindowedDevice(int adapterIndex, AdapterRecord& adapter, AdapterProbe& probe,
                                      const AcceptDeviceFn& accept, const DeviceOptions& options,
                                      const CreateDeviceFn& createDevice);

}  // namespace gk
