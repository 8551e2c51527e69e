#pragma once
// The show's background music: the slideshow's play list, played one file after the other and over
// again, at the volume and mute state of the player's settings (read afresh at each new file).
//
// Files play from the bytes the show carries; an entry without bytes plays the regular file at its
// stored path. A file that cannot be decoded is skipped and not tried again; when no file of the list
// plays, the music stays silent.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sound/SoundLevels.h"

namespace gk {

class AudioDevice;
class QX_AudioFile;

class MusicPlayer {
 public:
  // `device` null: no music at all (every call does nothing). `settings` null: the defaults.
  MusicPlayer(AudioDevice* device, MusicSettingsSource settings);

  // The document load: the list from its first file, replacing whatever played.
  void Start(std::vector<std::shared_ptr<QX_AudioFile>> files);
  // A media event of the device: the end of a file starts the next one (a single file starts over).
  void OnMusicEvent(int code);
  // Hands every waiting media event of the device to OnMusicEvent; returns how many there were.
  int PumpEvents();
  // Stops the music; events are ignored until the next Start or Resume.
  void Stop();
  // Plays again after Stop, from the file that was playing.
  void Resume();

  // Index of the file now playing, or -1.
  int Current() const { return current_; }
  // True when `files` is the list this player was last started with (the same entries, in order).
  bool Holds(const std::vector<std::shared_ptr<QX_AudioFile>>& files) const { return files == files_; }
  // Index of the next file to play (the list's size after the last one).
  size_t Position() const { return position_; }
  bool Skipped(size_t index) const { return index < failed_.size() && failed_[index]; }
  // Why the last file that could not be played was skipped.
  const std::string& LastError() const { return lastError_; }

 private:
  // Tries the entries from `index` on, wrapping, each once; false when none plays.
  bool PlayFrom(size_t index);
  bool PlayEntry(size_t index, std::string& reason);

  AudioDevice* device_;
  MusicSettingsSource settings_;
  std::vector<std::shared_ptr<QX_AudioFile>> files_;
  std::vector<bool> failed_;
  size_t position_ = 0;
  int current_ = -1;
  bool stopped_ = true;
  std::string lastError_;
};

}  // namespace gk
