/*
 * Maps string table ids to texts, and result codes and adapter states to text ids. Both tables are
 * searched linearly, so the first matching row wins and the rows need no order. An id with no row
 * gives an empty view, and a code with no row falls back to kGeneralErrorTextId with ownText
 * false. The status functions turn an adapter's present, usable and disabled flags into a text id:
 * DetailedStatusText picks from 2200–2209 and 2206 for the dialog's help, ShortStatusText from
 * 2210–2212 for the label.
 */
#include "app/ErrorTexts.h"

namespace gk {

namespace {

struct TextEntry {
  int id;
  std::string_view text;
};

// Ids 2200–2209 are the detailed status texts and 2210–2212 the short ones, matching what the two
// status functions return.
constexpr TextEntry kTexts[] = {
    {1000, "Glimmerkit"},
    {2100, "There was an unspecified problem with this screen saver."},
    {2101, "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
    {2102, "Could not initialize the screen saver."},
    {2103, "Could not create the Direct3D device."},
    {2104, "Could not find any compatible Direct3D devices."},
    {2105, "No hardware-accelerated Direct3D devices were found."},
    {2106,
     "This screen saver requires functionality that is not available on your Direct3D hardware "
     "accelerator."},
    {2107,
     "This screen saver requires functionality that is not available on your Direct3D hardware "
     "accelerator with the current desktop display settings."},
    {2108, "Could not load required media."},
    {2109, "Could not reset the Direct3D device."},
    {2110, "Not enough memory."},
    {2111, "Not enough video memory."},
    {2112, "No preview available"},
    {2200,
     "This video adapter supports hardware 3D rendering.  This screen saver can be displayed on this "
     "monitor."},
    {2201,
     "This video adapter supports hardware 3D rendering, but this screensaver requires functionality "
     "not available in hardware.  A software renderer will be used instead.  This screen saver can be "
     "displayed on this monitor."},
    {2202,
     "This video adapter supports hardware 3D rendering, but this screensaver requires functionality "
     "not available in hardware or software.  This screen saver cannot be displayed on this monitor."},
    {2203,
     "This video adapter supports hardware 3D rendering, but this screensaver requires functionality "
     "not available in hardware.  No software renderer is available.  This screen saver cannot be "
     "displayed on this monitor."},
    {2204,
     "This video adapter does not support hardware 3D rendering.  A software renderer will be used "
     "instead.  This screen saver can be displayed on this monitor."},
    {2205,
     "This video adapter does not support hardware 3D rendering.  This screensaver requires "
     "functionality not available in the software renderer.  This screen saver cannot be displayed "
     "on this monitor."},
    {2206,
     "This video adapter does not support hardware 3D rendering.  No software renderer is available.  "
     "This screen saver cannot be displayed on this monitor."},
    {2207,
     "The video adapter supports hardware 3D rendering, but it has been disabled.  A software "
     "renderer will be used instead.  This screen saver can be displayed on this monitor."},
    {2208,
     "This video adapter supports hardware 3D rendering, but it has been disabled.  This screensaver "
     "requires functionality not available in the software renderer.  This screen saver cannot be "
     "displayed on this monitor."},
    {2209,
     "This video adapter supports hardware 3D rendering, but it has been disabled.  No software "
     "renderer is available.  This screen saver cannot be displayed on this monitor."},
    {2210, "The screen saver can use hardware 3D rendering on this monitor."},
    {2211, "The screen saver can use software 3D rendering on this monitor."},
    {2212, "The screen saver cannot be displayed on this monitor."},
};

struct CodeEntry {
  HResult code;
  int id;
};

// hr::E_FAIL has its own row for 2100, so it gets ownText true, while an unknown code reaches the
// same text with ownText false.
constexpr CodeEntry kErrorCodes[] = {
    {hr::E_FAIL, 2100},       {ErrNoDirect3D, 2101},          {ErrInitFailed, 2102},
    {ErrCreateDevice, 2103},  {ErrNoCompatibleDevice, 2104},  {ErrNoHardwareDevice, 2105},
    {ErrNeedsFeatures, 2106}, {ErrNeedsFeaturesInMode, 2107}, {ErrMediaLoad, 2108},
    {ErrResetFailed, 2109},   {hr::E_OUTOFMEMORY, 2110},      {hr::D3DERR_OUTOFVIDEOMEMORY, 2111},
    {ErrNoPreview, 2112},
};

}  // namespace

std::string_view StringTableText(int id) {
  for (const auto& entry : kTexts) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

ErrorText LookUpErrorText(HResult code) {
  for (const auto& entry : kErrorCodes) {
    if (entry.code == code) return ErrorText{entry.id, StringTableText(entry.id), true};
  }
  // For example ErrDeviceResources, which has no row above, gets text 2100 with ownText false.
  return ErrorText{kGeneralErrorTextId, StringTableText(kGeneralErrorTextId), false};
}

int DetailedStatusText(const MonitorRecord& monitor, const std::vector<AdapterRecord>& adapters) {
  // A monitor off the desktop, or one without a valid adapter, reads as having neither hardware
  // nor a software renderer (2206).
  if (monitor.monitorHandle == 0 || monitor.adapterIndex < 0 ||
      monitor.adapterIndex >= static_cast<int>(adapters.size())) {
    return 2206;
  }
  const AdapterRecord& a = adapters[monitor.adapterIndex];
  // A present HAL is judged by its disable flag first: when disabled, only the software renderer
  // decides between 2207, 2208 and 2209, even if halUsable is set.
  if (a.halPresent) {
    if (a.disableHardware) {
      if (!a.swPresent) return 2209;
      if (!a.swUsable) return 2208;
      return 2207;
    }
    // Example: HAL present and not disabled, halUsable false, swPresent and swUsable true: falls
    // through to 2201.
    if (a.halUsable) return 2200;
    if (!a.swPresent) return 2203;
    if (!a.swUsable) return 2202;
    return 2201;
  }
  // No HAL: the same three software cases as above, with the texts for an adapter without hardware
  // rendering.
  if (!a.swPresent) return 2206;
  if (!a.swUsable) return 2205;
  return 2204;
}

int ShortStatusText(const AdapterRecord* adapter) {
  if (!adapter) return 2212;
  // Hardware counts only when present, not disabled and usable. Example: a usable but disabled HAL
  // with a usable software renderer gives 2211.
  if (adapter->halPresent && !adapter->disableHardware && adapter->halUsable) return 2210;
  if (adapter->swPresent && adapter->swUsable) return 2211;
  return 2212;
}

}  // namespace gk
