/*
 * Learns once, from a 16×16 offscreen device, the GL renderer's name, whether it is hardware, its
 * texture-op caps and V8U8 support. GlAdapterProbe then answers every adapter query from that
 * stored RendererInfo and never touches GL itself.
 */
#include "app/saver/GlAdapterProbe.h"

#include <cstdlib>

#include "platform/gfx/Device.h"

namespace gk {

bool IsSoftwareRendererName(std::string_view name) {
  // Substring match, so any name that contains "swrast" anywhere counts as software.
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

RendererInfo ProbeRenderer() {
  RendererInfo info;
  gfx::PresentParameters params;
  params.backBufferWidth = 16;
  params.backBufferHeight = 16;
  params.enableAutoDepthStencil = false;
  auto device = gfx::Device::CreateHeadless(params);
  // With no device, the renderer is reported as capable hardware, so device choice passes and the
  // windows' own devices decide.
  if (!device) {
    info.available = true;
    info.hardware = true;
    info.name = "OpenGL";
    info.textureOpCaps = gfx::D3DTEXOPCAPS_BUMPENVMAP;
    info.supportsV8U8 = true;
    return info;
  }
  info.available = true;
  info.name = device->RendererName();
  if (info.name.empty()) info.name = "OpenGL";
  // Any LIBGL_ALWAYS_SOFTWARE value, even an empty one, marks the renderer as software, as
  // UseSoftwareRenderer sets it.
  info.hardware = !IsSoftwareRendererName(info.name) && std::getenv("LIBGL_ALWAYS_SOFTWARE") == nullptr;
  gfx::Caps caps;
  // If the caps query fails, textureOpCaps stays 0.
  if (gfx::Succeeded(device->GetDeviceCaps(&caps))) info.textureOpCaps = caps.textureOpCaps;
  info.supportsV8U8 = device->SupportsTextureFormat(gfx::D3DFMT_V8U8);
  // The probe's renderer is not the one that draws the show: its threads and memory go now.
  device.reset();
  gfx::Device::ReleaseIdleHeadlessResources();
  return info;
}

void UseSoftwareRenderer() {
  // The third argument 1 overwrites a value already set; only contexts made afterwards are
  // affected.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

DeviceCaps GlAdapterProbe::GetDeviceCaps(int adapter, DeviceType type) {
  DeviceCaps caps;
  caps.adapterOrdinal = adapter;
  caps.deviceType = type;
  // Only HAL claims hardware transform-and-lighting and a pure device; SW claims neither.
  caps.devCaps = type == DeviceType::HAL ? (D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE) : 0;
  caps.textureOpCaps = renderer.textureOpCaps;
  return caps;
}

bool GlAdapterProbe::CheckDeviceType(int, DeviceType type, DisplayFormat, DisplayFormat backBufferFormat,
                                     bool) {
  if (!renderer.available) return false;
  // SW is accepted whenever GL is available.
  if (type == DeviceType::HAL && !renderer.hardware) return false;
  // GL renders every colour depth the display runs; the back buffer itself is always 32-bit.
  return Is32BitFormat(backBufferFormat) || Is16BitFormat(backBufferFormat);
}

bool GlAdapterProbe::CheckDepthStencil(int, DeviceType, DisplayFormat, DisplayFormat depthFormat) {
  // Only these four depth formats; any other is refused.
  return depthFormat == DisplayFormat::D16 || depthFormat == DisplayFormat::D24X8 ||
         depthFormat == DisplayFormat::D24S8 || depthFormat == DisplayFormat::D32;
}

}  // namespace gk
