#include "scene/SceneContext.h"

#include "platform/gfx/Device.h"
#include "scene/ViewState.h"

namespace gk {

namespace {
gfx::Device* currentDevice = nullptr;
ViewState* currentViewState = nullptr;
}  // namespace

gfx::Device* CurrentDevice() {
  return currentDevice;
}
void SetCurrentDevice(gfx::Device* device) {
  currentDevice = device;
}

ViewState& CurrentViewState() {
  static ViewState fallback;
  return currentViewState ? *currentViewState : fallback;
}
void SetCurrentViewState(ViewState* viewState) {
  currentViewState = viewState;
}

void BackBufferSize(gfx::Device& device, int32_t& width, int32_t& height) {
  width = height = 0;
  gfx::SurfacePtr surface;
  if (gfx::Failed(device.GetBackBuffer(0, 0, &surface)) || !surface) return;
  gfx::SurfaceDesc desc;
  if (gfx::Failed(surface->GetDesc(&desc))) return;
  width = static_cast<int32_t>(desc.width);
  height = static_cast<int32_t>(desc.height);
}

}  // namespace gk
