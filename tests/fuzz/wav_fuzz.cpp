// Feeds arbitrary bytes to the WAV reader and to the decode path that the sound objects use.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/WavParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  gk::WavParseResult wav = gk::ParseWav(bytes);
  if (wav) {
    // The view must lie inside the input and fit the format.
    if (wav.samples.data() < data || wav.samples.data() + wav.samples.size() > data + size) __builtin_trap();
    if (wav.format.nBlockAlign == 0 || wav.format.nAvgBytesPerSec == 0) __builtin_trap();
    // Touch every sample byte so that a bad view shows up under the address sanitiser.
    volatile uint8_t sum = 0;
    for (uint8_t b : wav.samples) sum = static_cast<uint8_t>(sum + b);
    // Convert small files the way a sound buffer would.
    if (wav.samples.size() <= 1u << 16) {
      std::vector<uint8_t> pcm;
      std::string reason;
      gk::DecodeToPcm(bytes, gk::PcmFormat{44100, 0x8120 /* AUDIO_F32LSB */, 2}, pcm, reason);
    }
  } else if (wav.reason.empty()) {
    __builtin_trap();
  }
  return 0;
}
