#include "sound/ShowAudio.h"

#include "platform/audio/AudioDevice.h"
#include "scene/QX_SlideShow_Light.h"
#include "sound/SoundDevice.h"

namespace gk {

ShowAudio::ShowAudio(AudioDevice* device, MusicSettingsSource settings, bool playMusic)
    : device_(device), settings_(settings), music_(playMusic ? device : nullptr, settings), playMusic_(playMusic) {
  SetCurrentAudioDevice(device_);
}

ShowAudio::~ShowAudio() {
  if (device_) {
    music_.Stop();
    device_->StopAllSounds();
  }
  if (CurrentAudioDevice() == device_) SetCurrentAudioDevice(nullptr);
}

void ShowAudio::StartShow(const QX_SlideShow_Light& show) {
  if (!device_) return;
  music_.Start(show.audioFiles);
  const MusicSettings settings = settings_ ? settings_() : MusicSettings{};
  device_->SetPrimaryVolume(PrimaryVolumeHundredths(settings));
}

int ShowAudio::PumpMediaEvents() { return music_.PumpEvents(); }

void ShowAudio::ReleaseDeviceResources() {
  if (!device_) return;
  device_->SetPrimaryVolume(0);
  device_->StopAllSounds();
  music_.Stop();
}

void ShowAudio::ResumeMusic() { music_.Resume(); }

}  // namespace gk
