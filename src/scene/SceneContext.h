#pragma once
// The process-wide current objects every drawing call reads: the current device and its ViewState.
// The player switches them whenever it selects a display; they are valid until the next selection.
// (The current resource manager is QX_DocResManager::Current().)
#include <cstdint>

namespace gk {
namespace gfx {
class Device;
}
class ViewState;

gfx::Device* CurrentDevice();
void SetCurrentDevice(gfx::Device* device);
// The current ViewState; a process-wide default one when none was selected.
ViewState& CurrentViewState();
void SetCurrentViewState(ViewState* viewState);

// The back buffer's size from its surface description; 0 × 0 when it cannot be read.
void BackBufferSize(gfx::Device& device, int32_t& width, int32_t& height);

}  // namespace gk
