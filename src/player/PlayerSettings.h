// The player's own settings, kept beside the framework's display values under the settings key. Their
// names carry their double quotes ("\"PicPos\""), as the saver has always stored them.
//
//   "PicPos"        0 Stretch, 1 Fit, 2 Fill (default)
//   "SoundVolume"   music volume in percent, 0 ... 100 (default 100)
//   "SoundBalance"  0 ... 100 (default 50); kept, not applied to the music
//   "MuteSound"     0 or 1 (default 0)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredNames.h"
#include "scene/SceneLayout.h"

namespace gk {

// The items of the picture-position list, in the order of their stored numbers (kPictureStretch,
// kPictureFit, kPictureFill).
inline constexpr std::array<std::string_view, 3> kPicturePositionNames = {"Stretch", "Fit", "Fill"};
inline constexpr PicturePosition kDefaultPicturePosition = kPictureFill;

// A stored picture position, or the default for a number that names none (that value alone falls back).
PicturePosition PicturePositionOrDefault(std::uint32_t stored);

// Opens (creating when missing) the settings key of the player.
using SettingsKeyOpener = std::function<SettingsKey()>;

// The picture position, read from the settings at most once and kept from then on.
class PicturePositionCache {
 public:
  // The cached value; the first call reads "PicPos" (2 when it is missing).
  PicturePosition Get(const SettingsKeyOpener& open);
  // Caches mode and stores its number as "PicPos". False when the value could not be written.
  bool Set(const SettingsKeyOpener& open, PicturePosition mode);

  // The one cache of the process.
  static PicturePositionCache& Process();

 private:
  bool read = false;
  PicturePosition cached = kDefaultPicturePosition;
};

}  // namespace gk
