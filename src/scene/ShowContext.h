#pragma once
// What a show on one display draws and plays with: its device (and through it the device's GL
// context), its ViewState and the layout that objects read, its resource manager, the picture size that
// object settings are placed in, the sizes of the render targets pushed under the scene, and the audio
// device its sound objects play on. The player keeps one per display; a test makes one and throws it
// away.
//
// The drawing code below the player reads the current one through small accessors (CurrentDevice(),
// CurrentViewState(), CurrentSceneMetrics(), QX_DocResManager::Current(), PictureWidth(),
// CurrentAudioDevice()). Only ShowScope changes which one is current:
//
//   ShowContext context;                 // filled in before it is made current
//   context.device = device.get();
//   context.resources = doc.resources.get();
//   {
//     ShowScope scope(context);          // the device's GL context is made current too
//     slideshow.Render(0);
//   }                                    // the context current before is current again
#include <cstdint>
#include <utility>
#include <vector>

#include "params/PictureSize.h"
#include "scene/ViewState.h"

namespace gk {

namespace gfx {
class Device;
}
class AudioDevice;
class QX_DocResManager;

class ShowContext {
 public:
  ShowContext() = default;
  // A context that ends while current stops being current (the default context is current instead).
  ~ShowContext();
  ShowContext(const ShowContext&) = delete;
  ShowContext& operator=(const ShowContext&) = delete;

  // Filled in before the context is made current: the resource manager and the device's GL context
  // are made current with it, so a change to them while it is current takes effect with the next scope.
  gfx::Device* device = nullptr;
  QX_DocResManager* resources = nullptr;
  // The device sound objects make their buffers on; null when the show runs silent. Read at each use.
  AudioDevice* audioDevice = nullptr;

  ViewState view;
  SceneMetrics metrics;
  PictureSize pictureSize;
  // The sizes of the targets that pushed render targets replaced, innermost last.
  std::vector<std::pair<int32_t, int32_t>> targets;
};

// Makes a context current for a scope; when the scope ends, the context that was current when it began
// is current again. Scopes nest.
class ShowScope {
 public:
  explicit ShowScope(ShowContext& context);
  ~ShowScope();
  ShowScope(const ShowScope&) = delete;
  ShowScope& operator=(const ShowScope&) = delete;

  // Makes another context current within this scope (a test that switches between two displays); the
  // end of the scope still brings back the one before it.
  void Switch(ShowContext& context);

 private:
  ShowContext* previous_;
};

// The current context; while none is, a process-wide default one with no device, no resources and no
// audio device.
ShowContext& CurrentShow();

}  // namespace gk
