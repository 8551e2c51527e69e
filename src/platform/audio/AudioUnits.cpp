/*
 * Pure conversions from hundredths of a decibel to linear gains and SDL_mixer's volume and panning
 * scales.
 */
#include "platform/audio/AudioUnits.h"

#include <algorithm>
#include <cmath>

namespace gk {

float GainFromHundredths(int hundredths) {
  if (hundredths <= kVolumeSilent) return 0.0f;
  if (hundredths >= kVolumeFull) return 1.0f;
  // -600 hundredths is -6 dB: 10^(-0.3) ≈ 0.501.
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

int MixVolumeFromGain(float gain) {
  if (!(gain > 0.0f)) return 0;  // also catches NaN
  // Gain 0.5 gives 64; gains above 1 give 128.
  return static_cast<int>(std::lround(std::min(gain, 1.0f) * 128.0f));
}

int MixVolumeFromHundredths(int hundredths) {
  return MixVolumeFromGain(GainFromHundredths(hundredths));
}

PanGains PanGainsFromHundredths(int pan) {
  pan = std::clamp(pan, kPanLeft, kPanRight);
  PanGains gains;
  // Pan -3000 keeps left at 1 and sets right to 10^(-1.5) ≈ 0.032.
  if (pan < 0) gains.right = GainFromHundredths(pan);
  if (pan > 0) gains.left = GainFromHundredths(-pan);
  return gains;
}

MixPanning MixPanningFromHundredths(int pan) {
  PanGains gains = PanGainsFromHundredths(pan);
  // 0.032 becomes 8; 1 becomes 255.
  auto toByte = [](float g) { return static_cast<uint8_t>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255.0f)); };
  return {toByte(gains.left), toByte(gains.right)};
}

}  // namespace gk
