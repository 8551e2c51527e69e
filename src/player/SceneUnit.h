#pragma once
// One display's copy of the show: its device, its ViewState, its slideshow and resource manager. On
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
#include "scene/ViewState.h"

namespace gk {
namespace gfx {
class Device;
}

// Where a unit's document comes from: the bytes, or a DocumentError.
using DocumentBytesSource = std::function<std::vector<uint8_t>()>;

class SceneUnit {
 public:
  enum class Step { Splash, Load, Show };

  SceneUnit(gfx::Device& device, DocumentBytesSource source, int32_t picturePosition);
  ~SceneUnit();
  SceneUnit(const SceneUnit&) = delete;
  SceneUnit& operator=(const SceneUnit&) = delete;

  // Makes this unit's device, ViewState and resource manager the current ones.
  void Select();
  // One frame at application time `seconds` (the unit must be selected). Returns which step ran. A
  // document that cannot be loaded puts the unit in error (Failed()) and it draws black from then on.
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
  ViewState& View() { return viewState; }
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
  ViewState viewState;
  bool loaded = false;
  bool splashShown = false;
  std::string error;
};

inline constexpr const char* kErrMediaLoad = "Could not load required media.";

}  // namespace gk
