#pragma once
// One display's copy of the show: its slideshow and resource manager, and the show context that names
// its device, ViewState and audio device. Each step makes that context current while it runs. On
// each display the show starts over the first frames: the loading picture, then the document load,
// then the slideshow drawn every frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "platform/gfx/Resources.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/ShowContext.h"

namespace gk {
namespace gfx {
class Device;
}
class ShowAudio;

// Where a unit's document comes from: the bytes, or a DocumentError.
using DocumentBytesSource = std::function<std::vector<uint8_t>()>;

class SceneUnit {
 public:
  enum class Step { Splash, Load, Show };

  SceneUnit(gfx::Device& device, DocumentBytesSource source, int32_t picturePosition);
  ~SceneUnit();
  SceneUnit(const SceneUnit&) = delete;
  SceneUnit& operator=(const SceneUnit&) = delete;

  // The show's sound: the document load starts its play list, and the unit's sound objects play on its
  // device (null: silent).
  void SetAudio(ShowAudio* audio);
  // What the unit draws with; make it current (ShowScope) to work on the slideshow directly.
  ShowContext& Context() { return context; }

  // One frame at application time `seconds`. Returns which step ran. A document that cannot be loaded
  // puts the unit in error (Failed()) and it draws black from then on.
  Step RenderScene(float seconds);

  // Around a device reset: default-pool objects go before it and come back after it.
  void ReleaseDeviceResources();
  void RestoreDeviceResources();

  bool Loaded() const { return loaded; }
  bool SplashShown() const { return splashShown; }
  bool Failed() const { return !error.empty(); }
  // "Could not load required media." and the reason, when the load failed.
  const std::string& Error() const { return error; }

  gfx::Device& Device() { return device; }
  ViewState& View() { return context.view; }
  const std::shared_ptr<QX_SlideShow_Light>& Slideshow() const { return slideshow; }
  const std::shared_ptr<QX_DocResManager>& Resources() const { return resources; }

 private:
  void DrawSplash();
  void LoadDocument();

  gfx::Device& device;
  DocumentBytesSource source;
  int32_t picturePosition;
  gfx::VertexBufferPtr splashQuad;
  gfx::TexturePtr splashTexture;
  std::shared_ptr<QX_SlideShow_Light> slideshow;
  std::shared_ptr<QX_DocResManager> resources;
  ShowContext context;
  ShowAudio* audio = nullptr;
  bool loaded = false;
  bool splashShown = false;
  std::string error;
};

inline constexpr const char* kErrMediaLoad = "Could not load required media.";

}  // namespace gk
