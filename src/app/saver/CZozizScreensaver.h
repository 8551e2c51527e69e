// The program's saver: the player with one scene unit per screen device, each playing its own copy of the
// show. On each display the show starts with the loading picture, loads the document in the next frame and
// then draws the slideshow every frame, all displays advanced with the same application time. Music plays in
// Saver and Test runs; runs inside another program's window are silent.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/saver/CD3DScreensaver.h"
#include "app/saver/SaverDocument.h"
#include "player/ScenePlayer.h"

namespace gk {

class AudioDevice;
class ShowAudio;

// The stored frame rate of the paced loop (frames per second, 1 to 240); absent or 0: the classic loop.
inline constexpr char kFrameRateValue[] = "\"FrameRate\"";

class CZozizScreensaver : public CD3DScreensaver {
 public:
  // source: where each display's document comes from (default: SaverDocument, read for each display).
  explicit CZozizScreensaver(DocumentBytesSource source = nullptr);
  ~CZozizScreensaver() override;

  void LoadSettings() override;
  // The display settings to the file.
  void SaveSettings();
  // The configuration dialog with its display and sound dialogs.
  void ShowConfigDialog() override;
  void OnScreenDeviceSelected(int index) override;
  bool AcceptDevice(const DeviceCaps& caps, std::uint32_t behaviour, DisplayFormat format) override;
  HResult CreateDeviceResources() override;
  HResult RestoreDeviceResources() override;
  HResult RenderScene() override;
  HResult ReleaseDeviceResources() override;
  HResult DestroyDeviceResources() override;
  HResult UpdateScene() override;
  void OnMediaEvent(int code) override;
  void CreateMusicGraph() override;

  SceneUnit* Unit(int index) { return index < 0 ? nullptr : player.Unit(static_cast<std::size_t>(index)); }
  std::int32_t PicturePosition() const { return picturePosition; }
  // Why the show could not be loaded, when it could not.
  const std::string& LoadError() const { return loadError; }

 private:
  DocumentBytesSource source;
  SaverDocument document;
  // The tools' player: each screen device is the display of the same slot.
  ScenePlayer player;
  SceneUnit* currentUnit = nullptr;
  int currentIndex = -1;
  std::int32_t picturePosition = 2;
  std::unique_ptr<AudioDevice> audioDevice;
  std::unique_ptr<ShowAudio> audio;
  std::string loadError;
};

}  // namespace gk
