#pragma once
// Where the saver keeps its settings, and the names of the player's own values: each written here once,
// for the saver, the dialogs, the music and the command line alike.
//
// The player's value names carry their double quotes ("\"PicPos\""), as the saver has always stored them.

namespace gk {

// The settings key of the saver (the framework's display values and the player's own).
inline constexpr const char* kRegistryPath = "Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\";

inline constexpr char kPicPosValue[] = "\"PicPos\"";
inline constexpr char kSoundVolumeValue[] = "\"SoundVolume\"";
inline constexpr char kSoundBalanceValue[] = "\"SoundBalance\"";
inline constexpr char kMuteSoundValue[] = "\"MuteSound\"";

}  // namespace gk
