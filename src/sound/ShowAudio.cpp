#include "sound/ShowAudio.h"

#include "platform/audio/AudioDevice.h"
#include "scene/QX_SlideShow_Light.h"

namespace gk {

ShowAudio::ShowAudio(AudioDevice* device, MusicSettingsSource settings, bool playMusic)
    : device_(device), settings_(settings), music_(playMusic ? device : nullptr, settings) {}

ShowAudio::~ShowAudio() {
  if (device_) {
    music_.Stop();
    device_->StopAllSounds();
  }
}

void ShowAudio::StartShow(const QX_SlideShow_Light& show) {
  if (!device_) return;
  // One load starts the play list once, however many of the player's steps report it. The player keeps
  // the entries of the list it plays, so a list of another load never looks like this one.
  if (!show.audioFiles.empty() && music_.Holds(show.audioFiles)) return;
  music_.Start(show.audioFiles);
  const MusicSettings settings = settings_ ? settings_() : MusicSettings{};
  device_->SetPrimaryVolume(PrimaryVolumeHundredths(settings));
}

int ShowAudio::PumpMediaEvents() {
  return music_.PumpEvents();
}

void ShowAudio::ReleaseDeviceResources() {
  if (!device_) return;
  // The sound level stays as the settings made it: sounds that play again after a device reset keep
  // the volume and mute of the run.
  device_->StopAllSounds();
  music_.Stop();
}

void ShowAudio::ResumeMusic() {
  music_.Resume();
}

}  // namespace gk
