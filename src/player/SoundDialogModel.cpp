/*
 * Moves the three sound values between the settings key and SoundDialogState.
 */
#include "player/SoundDialogModel.h"

#include <algorithm>

namespace gk {

namespace {

void Query(const SettingsKey& key, const char* name, std::int32_t& value) {
  // The current value goes in as the fallback and is replaced only when the query succeeds.
  std::uint32_t stored = static_cast<std::uint32_t>(value);
  if (key.QueryDword(name, stored)) value = static_cast<std::int32_t>(stored);
}

}  // namespace

void SoundDialogModel::Open() {
  const SettingsKey key = open();
  Query(key, kSoundVolumeValue, state.volume);
  Query(key, kSoundBalanceValue, state.balance);
  Query(key, kMuteSoundValue, state.mute);
}

int SoundDialogModel::SliderPosition() const {
  return 100 - std::clamp<std::int32_t>(state.volume, 0, 100);
}

bool SoundDialogModel::Ok(int sliderPosition, bool mute) {
  SettingsKey key = open();
  if (!key.Store()) return false;
  SettingsWriteBatch batch(*key.Store());
  // Each write runs even after an earlier one fails, because the call comes before && ok; a failed
  // commit also makes the result false.
  bool ok =
      key.SetDword(kSoundVolumeValue, static_cast<std::uint32_t>(100 - std::clamp(sliderPosition, 0, 100)));
  ok = key.SetDword(kSoundBalanceValue, 0) && ok;
  ok = key.SetDword(kMuteSoundValue, mute ? 1 : 0) && ok;
  return batch.Commit() && ok;
}

}  // namespace gk
