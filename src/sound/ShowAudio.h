#pragma once
// The sound of a running show in one place: the audio device that sound objects play on, the music
// play list, and the player's steps that touch them (document load, media events, release of device
// resources). The player makes one for the run; with no device the show runs silent.
//
//   ShowAudio audio(device, [&] { return ReadMusicSettings(store); });  // before any document load
//   ... each display's document load, after SetPicturePosition:
//       if (auto* audio = ShowAudio::Current()) audio->StartShow(*slideshow);
//   ... main loop, each frame and on the device's media event: audio.PumpMediaEvents();
//   ... before a device reset and at the end of the run: audio.ReleaseDeviceResources();
#include "sound/MusicPlayer.h"
#include "sound/SoundLevels.h"

namespace gk {

class AudioDevice;
class QX_SlideShow_Light;

class ShowAudio {
 public:
  // Makes `device` the current audio device (null: silent) and this the current ShowAudio. With
  // `playMusic` false the play list is not played (sound objects still are).
  ShowAudio(AudioDevice* device, MusicSettingsSource settings, bool playMusic = true);
  // Stops music and sounds; the device and ShowAudio that were current before are current again.
  ~ShowAudio();
  ShowAudio(const ShowAudio&) = delete;
  ShowAudio& operator=(const ShowAudio&) = delete;

  // A display's show was loaded and its slides prepared: the play list starts from its first file and
  // the sound objects are mixed at the level of the volume setting (muted: silent).
  void StartShow(const QX_SlideShow_Light& show);
  // Every media event waiting on the device moves the play list on. Returns how many were handled.
  int PumpMediaEvents();
  // Music and sounds stop; the music stays off until ResumeMusic. Sound objects of the current slide
  // start again with the next frames, at the level StartShow set.
  void ReleaseDeviceResources();
  void ResumeMusic();

  AudioDevice* Device() const { return device_; }
  MusicPlayer& Music() { return music_; }

  // The one the run made, for the player's steps that have no other way to reach it; null when none.
  static ShowAudio* Current();

 private:
  AudioDevice* device_;
  MusicSettingsSource settings_;
  MusicPlayer music_;
  AudioDevice* previousDevice_;
  ShowAudio* previous_;
};

}  // namespace gk
