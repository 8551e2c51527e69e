#include "sound/SoundDevice.h"

namespace gk {
namespace {
AudioDevice* g_current = nullptr;  // main thread only
}

AudioDevice* CurrentAudioDevice() {
  return g_current;
}
void SetCurrentAudioDevice(AudioDevice* device) {
  g_current = device;
}

}  // namespace gk
