#pragma once
// Volume, balance and pan arrive in hundredths of a decibel, as the show's sound code computes them:
// volume 0 is full and -10000 silent; balance and pan run from -10000 (right channel silent) to 10000
// (left channel silent). These pure conversions turn them into linear gains and SDL_mixer's units.
#include <cstdint>

namespace gk {

inline constexpr int kVolumeFull = 0;
inline constexpr int kVolumeSilent = -10000;
inline constexpr int kPanLeft = -10000;
inline constexpr int kPanCentre = 0;
inline constexpr int kPanRight = 10000;

// Linear amplitude gain of an attenuation: 10^(hundredths / 2000), clamped to -10000..0; -10000 and
// below give exactly 0.
float GainFromHundredths(int hundredths);

// A linear gain (clamped to 0..1) on SDL_mixer's volume scale 0..128, rounded to the nearest step.
int MixVolumeFromGain(float gain);
int MixVolumeFromHundredths(int hundredths);

// Per-channel gains of a pan or balance value: the side away from the pan is attenuated by |pan|
// hundredths of a decibel, the other side stays full. Values outside -10000..10000 are clamped.
struct PanGains {
  float left = 1.0f;
  float right = 1.0f;
};
PanGains PanGainsFromHundredths(int pan);

// The same on Mix_SetPanning's scale 0..255.
struct MixPanning {
  uint8_t left = 255;
  uint8_t right = 255;
};
MixPanning MixPanningFromHundredths(int pan);

}  // namespace gk
