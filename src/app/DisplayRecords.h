// Monitors, adapters, device types and display modes as the device choice sees them.
//
// On this platform a monitor is one of SDL's displays and its adapter is the GL renderer that drives it:
// the hardware GL driver is the HAL device type, Mesa's software renderer the SW type. Formats, behaviour
// flags and caps bits keep their Direct3D 9 values, so that stored settings ("Format") mean the same.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gk {

constexpr int kMaxMonitors = 9;
constexpr int kMaxAdapters = 9;
constexpr int kMaxScreenDevices = 9;
constexpr std::size_t kMaxDistinctModes = 100;  // per adapter, before sorting
constexpr std::uint32_t kNoIndex = 0xFFFF;

enum class DeviceType : std::uint32_t { HAL = 1, SW = 3 };

// Back-buffer, display and depth formats (Direct3D 9 numbers).
enum class DisplayFormat : std::uint32_t {
  Unknown = 0,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  X4R4G4B4 = 30,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
};

constexpr bool Is32BitFormat(DisplayFormat f) {
  return f == DisplayFormat::X8R8G8B8 || f == DisplayFormat::A8R8G8B8;
}
constexpr bool Is16BitFormat(DisplayFormat f) {
  return f == DisplayFormat::R5G6B5 || f == DisplayFormat::X1R5G5B5 || f == DisplayFormat::A1R5G5B5 ||
         f == DisplayFormat::A4R4G4B4 || f == DisplayFormat::X4R4G4B4;
}

// Device capability bits and vertex-processing behaviour flags.
constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;
constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x00000010;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;

struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;
  DisplayFormat format = DisplayFormat::X8R8G8B8;
};

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

// Capabilities of one device type of one adapter, as AcceptDevice sees them.
struct DeviceCaps {
  int adapterOrdinal = 0;
  DeviceType deviceType = DeviceType::HAL;
  std::uint32_t devCaps = 0;        // D3DDEVCAPS_* bits
  std::uint32_t textureOpCaps = 0;  // D3DTEXOPCAPS_* bits
};

using AdapterGuid = std::array<std::uint8_t, 16>;

// Position, size and speed of the drifting error box in a window's client pixels; all 0 until placed.
struct MessageBoxGeometry {
  float x = 0, y = 0, width = 0, height = 0, vx = 0, vy = 0;
};

struct MonitorRecord {
  std::string adapterName;           // description of the display adapter
  std::string monitorName;           // description of the monitor
  std::uintptr_t monitorHandle = 0;  // 0: not attached to the desktop
  ScreenRect desktopRect;            // virtual-screen pixels
  int adapterIndex = -1;
  std::uintptr_t window = 0;  // the saver window on this monitor, 0 if none
  MessageBoxGeometry messageBox;
};

struct DisplayModeEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DisplayFormat format = DisplayFormat::X8R8G8B8;
  std::uint32_t behaviour = 0;                                // D3DCREATE_* flags
  DisplayFormat depthStencilFormat = DisplayFormat::Unknown;  // only with a depth buffer
  bool operator==(const DisplayModeEntry&) const = default;
};

struct DeviceTypeRecord {
  DeviceType deviceType = DeviceType::HAL;
  DeviceCaps caps;
  std::string name;  // "HAL" or "SW"
  bool canWindowed = false;
  std::vector<DisplayModeEntry> modes;
  std::uint32_t currentModeIndex = kNoIndex;
};

struct AdapterRecord {
  int monitorIndex = -1;
  std::string description;
  AdapterGuid deviceIdentifier{};    // stored as "Adapter ID"
  std::uintptr_t monitorHandle = 0;  // the monitor this adapter shows on
  DisplayMode desktopMode;
  std::vector<DeviceTypeRecord> deviceTypes;
  bool halPresent = false, halUsable = false, swPresent = false, swUsable = false;
  std::uint32_t savedWidth = 0, savedHeight = 0, savedFormat = 0;  // 0: automatic
  bool leaveBlack = false;
  bool disableHardware = false;
  std::uint32_t currentDeviceTypeIndex = 0;
  std::uintptr_t deviceWindow = 0;
};

}  // namespace gk
