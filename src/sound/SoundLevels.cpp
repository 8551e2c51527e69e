/*
 * Reads the player's music settings from the settings store. It turns them, and each sound
 * object's Volume and Balance, into hundredths of a decibel, clamping every percentage to 0..100
 * first.
 */
#include "sound/SoundLevels.h"

#include <algorithm>

#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredNames.h"

namespace gk {
namespace {

int Percent(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, 100));
}

// trunc(x * 0.4) with 0.4 as a float, as the levels have always been computed.
int TimesPointFour(int hundredths) {
  return static_cast<int>(static_cast<float>(hundredths) * 0.4f);
}

void Query(const SettingsKey& key, const char* name, int32_t& value) {
  uint32_t stored = 0;
  // A value is overwritten only when the query succeeds; a stored number above the int32 range
  // becomes negative and counts as 0 wherever Percent takes it.
  if (key.QueryDword(name, stored)) value = static_cast<int32_t>(stored);
}

}  // namespace

MusicSettings ReadMusicSettings(SettingsStore& store) {
  MusicSettings settings;
  SettingsKey key = SettingsKey::Create(store, kRegistryPath);
  Query(key, kSoundVolumeValue, settings.volume);
  Query(key, kSoundBalanceValue, settings.balance);
  Query(key, kMuteSoundValue, settings.mute);
  return settings;
}

int MusicVolumeHundredths(const MusicSettings& settings) {
  if (settings.mute != 0) return -10000;
  // Example at volume 75: (75 - 100) * 100 is -2500, and times 0.4 gives -1000;
  // PrimaryVolumeHundredths gives -1250 for the same setting.
  return TimesPointFour((Percent(settings.volume) - 100) * 100);
}

int PrimaryVolumeHundredths(const MusicSettings& settings) {
  if (settings.mute != 0) return -10000;
  return (Percent(settings.volume) - 100) * 50;
}

int Mp3SoundVolume(uint32_t volume) {
  return TimesPointFour(Percent(volume) * 100 - 10000);
}
int Mp3SoundBalance(uint32_t balance) {
  return TimesPointFour(Percent(balance) * 200 - 10000);
}
int WavSoundVolume(uint32_t volume) {
  return Percent(volume) * 50 - 5000;
}
int WavSoundPan(uint32_t balance) {
  return Percent(balance) * 100 - 5000;
}

}  // namespace gk
