#pragma once
// The player: one scene unit per display, all advanced with the same application time. The saver, the
// tools, the tests and the benchmarks all play a show through it, so a frame takes the same path from the
// document to the screen wherever it is drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/SceneUnit.h"

namespace gk {

class ScenePlayer {
 public:
  explicit ScenePlayer(DocumentBytesSource source, int32_t picturePosition = 2)
      : source(std::move(source)), picturePosition(picturePosition) {}

  // A display joins the show after the ones already playing; it starts with the loading picture.
  SceneUnit& AddDisplay(gfx::Device& device);
  // A display joins in a given slot (the saver's screen device of that index), replacing the unit
  // that was there.
  SceneUnit& AddDisplay(std::size_t slot, gfx::Device& device);
  // The display in `slot` leaves the show. Its textures and buffers belong to its device, which must be
  // current.
  void RemoveDisplay(std::size_t slot);
  // The unit in `slot`, or null when no display plays there.
  SceneUnit* Unit(std::size_t slot);

  // The run's sound (null: silent), for the displays playing now and those that join later.
  void SetAudio(ShowAudio* audio);

  // One display's frame, drawn between BeginScene and EndScene with its show context current.
  SceneUnit::Step RenderDisplay(std::size_t slot, float seconds);
  // Every display in turn.
  void RenderFrame(float seconds);
  void ReleaseDeviceResources();
  void RestoreDeviceResources();

  // The picture position of displays that join from now on (0 Stretch, 1 Fit, 2 Fill).
  void SetPicturePosition(int32_t position) { picturePosition = position; }

  // One entry per slot; a slot without a display holds null.
  std::vector<std::unique_ptr<SceneUnit>>& Units() { return units; }
  // The first unit's load error, if any.
  std::string Error() const;

 private:
  DocumentBytesSource source;
  int32_t picturePosition;
  ShowAudio* audio = nullptr;
  std::vector<std::unique_ptr<SceneUnit>> units;
};

}  // namespace gk
