// What the sound dialog does, apart from its widgets. The volume slider runs from 0 at the top to 100 at
// the bottom and shows 100 - volume, so loud is at the top. Opening reads "SoundVolume", "SoundBalance"
// and "MuteSound" afresh; OK writes all three at once (the dialog has no balance slider, so the balance
// is stored as 0), whatever the configuration dialog does afterwards.
#pragma once

#include <cstdint>

#include "player/PlayerSettings.h"

namespace gk {

struct SoundDialogState {
  std::int32_t volume = 100;
  std::int32_t balance = 50;
  std::int32_t mute = 0;
};

class SoundDialogModel {
 public:
  explicit SoundDialogModel(SettingsKeyOpener open) : open(std::move(open)) {}

  // Reads the values into the dialog state (missing ones keep the last values read).
  void Open();
  // Slider position 0 ... 100 (a stored volume outside 0 ... 100 counts as the nearest end).
  int SliderPosition() const;
  bool Muted() const { return state.mute != 0; }
  // Writes the values for the slider's position and the check box. False when the file was not written.
  bool Ok(int sliderPosition, bool mute);

  const SoundDialogState& State() const { return state; }

 private:
  SettingsKeyOpener open;
  SoundDialogState state;
};

}  // namespace gk
