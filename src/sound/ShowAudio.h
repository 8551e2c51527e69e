#pragma once
// The sound of a running show in one place: the audio device that sound objects play on, the music
// play list, and the player's steps that touch them (document load, media events, release of device
// resources). The program makes one for the run and hands it to the player, whose displays' show
// contexts then name its device; with no device the show runs silent.
//
//   ShowAudio audio(device, [&] { return ReadMusicSettings(store); });  // before any document load
//   player.SetAudio(&audio);
//   ... each display's document load, after SetPicturePosition: audio.StartShow(*slideshow);
//   ... main loop, each frame and on the device's media event: audio.PumpMediaEvents();
//   ... before a device reset and at the end of the run: audio.ReleaseDeviceResources();
#include "sound/MusicPlayer.h"
#include "sound/SoundLevels.h"

namespace gk {

class AudioDevice;
class QX_SlideShow_Light;

class ShowAudio {
 public:
  // Plays on `device` (null: silent). With `playMusic` false the play list is not played (sound objects
  // still are, on the device of the current show context).
  ShowAudio(AudioDevice* device, MusicSettingsSource settings, bool playMusic = true);
  // Stops music and sounds.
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

 private:
  AudioDevice* device_;
  MusicSettingsSource settings_;
  MusicPlayer music_;
};

}  // namespace gk
