#pragma once
// What the sound tests share: the frame step of the show and levels of what the offline mixer played.
#include <cstddef>

#include "platform/audio/OfflineAudioDevice.h"
#include "platform/audio/TestAudio.h"

namespace gk::test {

inline constexpr double kFrame = 1.0 / 30;              // the show's frames, 30 a second
inline constexpr double kSineRms = 0.7071067811865476;  // RMS of a sine of amplitude 1

// RMS of one channel of the mix between two times (seconds), as a fraction of full scale.
inline double Level(const OfflineAudioDevice& device, double from, double to, int channel = 0) {
  const auto first = static_cast<size_t>(from * device.SampleRate());
  const auto last = static_cast<size_t>(to * device.SampleRate());
  return Rms(device.Pcm(), channel, first, last > first ? last - first : 0);
}

}  // namespace gk::test
