/*
 * Plays the music list through the audio device. Start resets the list and calls PlayFrom, which
 * tries entries in wrap-around order, marks failures for good and records where the next file
 * begins. PumpEvents drains the device's media events into OnMusicEvent, which on completion plays
 * from position_, wrapping, or rewinds a lone file. Stop and Resume toggle stopped_, which gates
 * both.
 */
#include "sound/MusicPlayer.h"

#include "platform/audio/AudioDevice.h"
#include "scene/QX_AudioFile.h"

namespace gk {

MusicPlayer::MusicPlayer(AudioDevice* device, MusicSettingsSource settings)
    : device_(device), settings_(std::move(settings)) {}

void MusicPlayer::Start(std::vector<std::shared_ptr<QX_AudioFile>> files) {
  if (!device_) return;
  files_ = std::move(files);
  // A new list gives every entry a fresh try.
  failed_.assign(files_.size(), false);
  position_ = 0;
  current_ = -1;
  stopped_ = false;
  if (files_.empty()) {
    device_->StopMusic();
    return;
  }
  PlayFrom(0);
}

void MusicPlayer::OnMusicEvent(int code) {
  // current_ below 0 means nothing of the list plays, so completions are dropped.
  if (!device_ || stopped_ || code != EC_COMPLETE || current_ < 0) return;
  // After the last file: three files wrap from position 3 to 0, while a list of one rewinds
  // instead of reloading.
  if (position_ >= files_.size()) {
    if (files_.size() == 1) {
      device_->RewindMusic();  // a single file loops
      return;
    }
    position_ = 0;
  }
  PlayFrom(position_);
}

int MusicPlayer::PumpEvents() {
  if (!device_) return 0;
  int count = 0;
  for (int code = device_->NextMediaEvent(); code != kNoMediaEvent; code = device_->NextMediaEvent()) {
    OnMusicEvent(code);
    ++count;
  }
  return count;
}

void MusicPlayer::Stop() {
  if (!device_) return;
  stopped_ = true;
  device_->StopMusic();
}

void MusicPlayer::Resume() {
  if (!device_ || !stopped_ || files_.empty()) return;
  stopped_ = false;
  PlayFrom(current_ >= 0 ? static_cast<size_t>(current_) : 0);
}

bool MusicPlayer::PlayFrom(size_t index) {
  const size_t n = files_.size();
  // Each new file takes the settings as they are now.
  const MusicSettings settings = settings_ ? settings_() : MusicSettings{};
  device_->SetMusicVolume(MusicVolumeHundredths(settings));
  for (size_t tried = 0; tried < n; ++tried) {
    // With n = 4 and index 3, this tries 3, 0, 1, 2.
    const size_t i = (index + tried) % n;
    if (failed_[i]) continue;
    std::string reason;
    if (PlayEntry(i, reason)) {
      current_ = static_cast<int>(i);
      // May equal n after the last file; OnMusicEvent wraps it.
      position_ = i + 1;
      return true;
    }
    failed_[i] = true;
    lastError_ = "music file " + std::to_string(i + 1) + ": " + reason;
  }
  // Nothing in the list plays: stay silent. No end of file will come, so nothing retries.
  device_->StopMusic();
  current_ = -1;
  position_ = n;
  return false;
}

bool MusicPlayer::PlayEntry(size_t index, std::string& reason) {
  const auto& entry = files_[index];
  if (!entry) {
    reason = "missing entry";
    return false;
  }
  const QX_Blob& file = entry->EmbeddedFile;
  // Carried bytes win; the stored path is used only when there are none.
  if (!file.data.empty()) return device_->PlayMusic(file.data, &reason);
  if (file.name.empty()) {
    reason = "no bytes and no path";
    return false;
  }
  return device_->PlayMusicFile(ToUtf8(file.name), &reason);
}

}  // namespace gk
