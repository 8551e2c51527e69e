#pragma once
// What every drawing call reads of the current show (scene/ShowContext.h): its device and its ViewState.
// ShowScope makes a show current; they are valid while it is.
#include <cstdint>

namespace gk {
namespace gfx {
class Device;
}
class ViewState;

// Null when no show is current.
gfx::Device* CurrentDevice();
// The current show's ViewState; a process-wide default one when no show is current.
ViewState& CurrentViewState();

// The back buffer's size from its surface description; 0 × 0 when it cannot be read.
void BackBufferSize(gfx::Device& device, int32_t& width, int32_t& height);

}  // namespace gk
