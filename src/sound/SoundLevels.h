#pragma once
// The player's music settings and the levels that the play list and the sound objects derive from
// them and from their own Volume and Balance, in hundredths of a decibel (0 full, -10000 silent; pans
// and balances from -10000, right side silent, to 10000, left side silent).
#include <cstdint>
#include <functional>

namespace gk {

class SettingsStore;

// "SoundVolume" (percent), "SoundBalance" (read, not applied) and "MuteSound".
struct MusicSettings {
  int32_t volume = 100;
  int32_t balance = 50;
  int32_t mute = 0;
};

// Where the play list reads its settings each time a new file starts.
using MusicSettingsSource = std::function<MusicSettings()>;

// The player's values under "Software\Brightvane\Glimmerkit Maker\Screensaver\"; a value that is missing
// keeps its default. The file is read afresh, so a change made by the settings dialog is seen.
MusicSettings ReadMusicSettings(SettingsStore& store);

// Percentages are taken in 0..100; anything outside (a hand-edited setting, a corrupt record) counts as
// the nearest end.

// The play list: -10000 when muted, else trunc((volume - 100) * 100 * 0.4): 0, -2000 at 50, -4000 at 0.
int MusicVolumeHundredths(const MusicSettings& settings);
// The level under every sound object: -10000 when muted, else (volume - 100) * 50: 0 ... -5000.
int PrimaryVolumeHundredths(const MusicSettings& settings);

// An MP3 sound object: trunc((Volume * 100 - 10000) * 0.4), 0 ... -4000, and balance
// trunc((Balance * 200 - 10000) * 0.4): -4000 at 0, 0 at 50, 4000 at 100.
int Mp3SoundVolume(uint32_t volume);
int Mp3SoundBalance(uint32_t balance);
// A WAV sound object: Volume * 50 - 5000, 0 ... -5000, and pan Balance * 100 - 5000, -5000 ... 5000.
int WavSoundVolume(uint32_t volume);
int WavSoundPan(uint32_t balance);

}  // namespace gk
