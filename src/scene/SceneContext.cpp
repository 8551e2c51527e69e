/*
 * Reads the device and ViewState of the show given by CurrentShow, and reads the back buffer's
 * size from its description.
 */
#include "scene/SceneContext.h"

#include "platform/gfx/Device.h"
#include "scene/ShowContext.h"

namespace gk {

gfx::Device* CurrentDevice() {
  return CurrentShow().device;
}

ViewState& CurrentViewState() {
  return CurrentShow().view;
}

void BackBufferSize(gfx::Device& device, int32_t& width, int32_t& height) {
  // Zeroed first, so each early return below leaves 0 × 0.
  width = height = 0;
  gfx::SurfacePtr surface;
  if (gfx::Failed(device.GetBackBuffer(0, 0, &surface)) || !surface) return;
  gfx::SurfaceDesc desc;
  if (gfx::Failed(surface->GetDesc(&desc))) return;
  width = static_cast<int32_t>(desc.width);
  height = static_cast<int32_t>(desc.height);
}

}  // namespace gk
