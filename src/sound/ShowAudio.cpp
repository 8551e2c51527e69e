#include "sound/ShowAudio.h"

#include "platform/audio/AudioDevice.h"
#include "scene/QX_SlideShow_Light.h"
#include "sound/SoundDevice.h"

namespace gk {
namespace {
ShowAudio* g_current = nullptr;  // main thread only
}

ShowAudio* ShowAudio::Current() {
  return g_current;
}

ShowAudio::ShowAudio(AudioDevice* device, MusicSettingsSource settings, bool playMusic)
    : device_(device),
      settings_(settings),
      music_(playMusic ? device : nullptr, settings),
      previousDevice_(CurrentAudioDevice()),
      previous_(g_current) {
  SetCurrentAudioDevice(device_);
  g_current = this;
}

ShowAudio::~ShowAudio() {
  if (device_) {
    music_.Stop();
    device_->StopAllSounds();
  }
  // What was current before this one is again.
  if (CurrentAudioDevice() == device_) SetCurrentAudioDevice(previousDevice_);
  if (g_current == this) g_current = previous_;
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
