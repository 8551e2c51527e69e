#pragma once
// The current show's sound output (scene/ShowContext.h): the audio device that sound objects make their
// buffers on when a slide is prepared. Null when the show runs silent (preview, renders without a sound
// track, no device) or no show is current.
namespace gk {

class AudioDevice;

AudioDevice* CurrentAudioDevice();

}  // namespace gk
