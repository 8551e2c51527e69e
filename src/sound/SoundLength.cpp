/*
 * Measures sound lengths in hundredths for the timeline: a WAV from its parsed header and data
 * size, an MP3 by decoding to PCM and counting frames. Every result goes through Clamp, which
 * drops negative or non-finite values and saturates at the uint32 maximum.
 */
#include "sound/SoundLength.h"

#include <SDL_audio.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/WavParser.h"

namespace gk {
namespace {

std::optional<uint32_t> Clamp(double hundredths) {
  if (!std::isfinite(hundredths) || hundredths < 0) return std::nullopt;
  if (hundredths >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(hundredths);
}

}  // namespace

std::optional<uint32_t> WavLengthHundredths(const WavParseResult& wav) {
  if (!wav.ok || wav.format.nAvgBytesPerSec == 0) return std::nullopt;
  // In 64 bits: a data chunk above 42 MB would wrap a 32-bit product.
  const double bytesTimes100 = static_cast<double>(uint64_t{wav.samples.size()} * 100u);
  // Rounds half up: 1000 data bytes at 3000 bytes per second give 33.33, so 33; 441000 bytes at
  // 176400 give 250.
  return Clamp(std::floor(bytesTimes100 / wav.format.nAvgBytesPerSec + 0.5));
}

std::optional<uint32_t> CompressedLengthHundredths(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return Clamp(std::floor(seconds) * 100.0);
}

std::optional<uint32_t> CompressedLengthHundredths(std::span<const uint8_t> bytes) {
  MixerForDecoding decoders;
  // Mono 8 kHz is enough to count the samples.
  const PcmFormat format{8000, AUDIO_S16SYS, 1};
  std::vector<uint8_t> pcm;
  std::string reason;
  if (!DecodeToPcm(bytes, format, pcm, reason)) return std::nullopt;
  // Bytes divided by frame size give frames, and frames divided by 8000 give seconds.
  const double seconds = static_cast<double>(pcm.size() / format.FrameBytes()) / format.sampleRate;
  return CompressedLengthHundredths(seconds);
}

}  // namespace gk
