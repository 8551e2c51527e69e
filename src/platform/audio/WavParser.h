#pragma once
// A bounded reader of RIFF WAVE bytes held in memory: finds the "fmt " and "data" chunks inside the
// "RIFF"/"WAVE" form and gives the format block and a view of the sample bytes. Only what the sound
// layer can play is accepted (PCM, 8 or 16 bits, mono or stereo); everything else is rejected with a
// reason. No size is trusted: every chunk must fit in what is left of its container.
#include <cstdint>
#include <span>
#include <string>

namespace gk {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The stored format block, field for field.
struct WaveFormat {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;  // 0 when the chunk is shorter than 18 bytes
};

struct WavParseResult {
  bool ok = false;
  std::string reason;  // why the bytes were rejected; empty when ok
  WaveFormat format;
  std::span<const uint8_t> samples;  // the whole "data" chunk, a view into the parsed bytes
  explicit operator bool() const { return ok; }
};

// True when the bytes start like a RIFF WAVE file (a cheap check to pick the decoder).
bool LooksLikeWav(std::span<const uint8_t> bytes);

WavParseResult ParseWav(std::span<const uint8_t> bytes);

}  // namespace gk
