/*
 * Returns the current show context's audio device, which may be null.
 */
#include "sound/SoundDevice.h"

#include "scene/ShowContext.h"

namespace gk {

AudioDevice* CurrentAudioDevice() {
  return CurrentShow().audioDevice;
}

}  // namespace gk
