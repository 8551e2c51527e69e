/*
 * Keeps the stored picture position in one process-wide cache, read from the settings on the first
 * Get only.
 */
#include "player/PlayerSettings.h"

namespace gk {

// kPicturePositionNames has three entries, so 0, 1 and 2 are kept as they are, and any larger
// number, 3 or 7 alike, gives Fill.
PicturePosition PicturePositionOrDefault(std::uint32_t stored) {
  return stored < kPicturePositionNames.size() ? static_cast<PicturePosition>(stored)
                                               : kDefaultPicturePosition;
}

PicturePosition PicturePositionCache::Get(const SettingsKeyOpener& open) {
  if (!read) {
    read = true;
    std::uint32_t value = kDefaultPicturePosition;
    open().QueryDword(kPicPosValue, value);
    cached = PicturePositionOrDefault(value);
  }
  return cached;
}

bool PicturePositionCache::Set(const SettingsKeyOpener& open, PicturePosition mode) {
  // Marking it read stops a later Get from replacing mode with the stored value; the cache keeps
  // mode even when the write fails.
  read = true;
  cached = mode;
  return open().SetDword(kPicPosValue, static_cast<std::uint32_t>(mode));
}

PicturePositionCache& PicturePositionCache::Process() {
  static PicturePositionCache cache;
  return cache;
}

}  // namespace gk
