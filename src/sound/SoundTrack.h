#pragma once
// A show's sound track mixed without an audio device, for headless renders: the offline mixer is the
// show's audio device, and the caller moves its clock along with the frames.
//
//   SoundTrack track;                        // before the document is loaded
//   player.SetAudio(&track.Audio());         // the player's displays play their sounds on its mixer
//   for each frame at time t:
//     track.AdvanceTo(t);                    // mixes up to the frame, moves the play list on
//     ... draw or advance the show at t; once its document is loaded: track.StartShow(*slideshow);
//   track.Write(path, firstFrameTime, lastFrameTime + frameDuration);
#include <filesystem>
#include <string>

#include "platform/audio/OfflineAudioDevice.h"
#include "sound/ShowAudio.h"

namespace gk {

class SoundTrack {
 public:
  explicit SoundTrack(MusicSettings settings = {}, int sampleRate = 44100);

  // The show's document was loaded and its slides prepared: its music starts (once; later calls, as
  // for further displays, do nothing).
  void StartShow(const QX_SlideShow_Light& show);
  // Mixes the sound up to `seconds` with what the show did before, then hands the ends of music files
  // to the play list, so that the next file starts at this time.
  void AdvanceTo(double seconds);
  // The stretch [from, to) of the track as a 16-bit stereo WAV file (mixed up to `to` first). False
  // with a reason when the file cannot be written.
  bool Write(const std::filesystem::path& path, double from, double to, std::string* error = nullptr);

  OfflineAudioDevice& Device() { return device_; }
  ShowAudio& Audio() { return audio_; }

 private:
  OfflineAudioDevice device_;
  ShowAudio audio_;
  bool started_ = false;
};

}  // namespace gk
