// The adapters of this platform are GL renderers. The hardware driver is the HAL device type; Mesa's
// software renderer (LIBGL_ALWAYS_SOFTWARE) is the SW type and is always there when GL is. What the
// renderer can do is learnt once from a small offscreen device.
#pragma once

#include <string>
#include <string_view>

#include "app/DeviceChoice.h"

namespace gk {

struct RendererInfo {
  bool available = false;  // a GL 3.3 core context could be made (or could not be tested)
  bool hardware = false;   // the renderer is not one of Mesa's software rasterisers
  std::string name;        // GL_RENDERER, or "OpenGL" when it could not be asked
  std::uint32_t textureOpCaps = 0;
  bool supportsV8U8 = false;
};

// llvmpipe, softpipe, swrast and other software rasterisers.
bool IsSoftwareRendererName(std::string_view name);

// Asks an offscreen device. When none can be made, the renderer is assumed to be a capable hardware one
// and the windows' own devices decide.
RendererInfo ProbeRenderer();

// Makes the next GL contexts of the process use Mesa's software renderer.
void UseSoftwareRenderer();

class GlAdapterProbe : public AdapterProbe {
 public:
  explicit GlAdapterProbe(RendererInfo renderer) : renderer(std::move(renderer)) {}
  DeviceCaps GetDeviceCaps(int adapter, DeviceType type) override;
  bool CheckDeviceType(int adapter, DeviceType type, DisplayFormat adapterFormat,
                       DisplayFormat backBufferFormat, bool windowed) override;
  bool CheckDepthStencil(int adapter, DeviceType type, DisplayFormat backBufferFormat,
                         DisplayFormat depthFormat) override;

 private:
  RendererInfo renderer;
};

}  // namespace gk
