// Fuzz target: music and sound bytes through the audio layer's memory path (the one sound objects and
// the play list use), MP3 and WAV decoded by an open mixer on SDL's silent driver.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gk::MixerForDecoding mixer;
  if (!mixer.Ready()) return 0;
  std::span<const uint8_t> bytes(data, size);
  // MP3 and WAV: the formats shows carry. (SDL_mixer's FLAC loader leaks a little on some broken files,
  // which would stop every run here at its first such input.)
  const gk::AudioFileKind kind = gk::DetectAudioFileKind(bytes);
  if (kind != gk::AudioFileKind::Mp3 && kind != gk::AudioFileKind::Wav) return 0;
  const gk::PcmFormat target{44100, 0x8120 /* AUDIO_F32LSB */, 2};
  std::vector<uint8_t> pcm;
  std::string reason;
  if (gk::DecodeToPcm(bytes, target, pcm, reason)) {
    if (pcm.size() % static_cast<size_t>(target.FrameBytes()) != 0) __builtin_trap();
  } else if (reason.empty()) {
    __builtin_trap();
  }
  return 0;
}
