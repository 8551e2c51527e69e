#pragma once
// The process's sound output: the audio device that sound objects make their buffers on when a slide
// is prepared. Null when the show runs silent (preview, renders without a sound track, no device).
namespace gk {

class AudioDevice;

AudioDevice* CurrentAudioDevice();
void SetCurrentAudioDevice(AudioDevice* device);

}  // namespace gk
