#pragma once
// Turns the bytes of a sound or music file into PCM in a chosen format. WAV goes through our own
// bounded parser; MP3, Ogg Vorbis and FLAC through SDL_mixer's decoders, which need an open mixer
// (MixerForDecoding opens a silent one when nothing else has).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gk {

enum class AudioFileKind { Unknown, Wav, Mp3, Ogg, Flac };

// By the first bytes only. Formats we do not recognise are not handed to any decoder.
AudioFileKind DetectAudioFileKind(std::span<const uint8_t> bytes);
const char* AudioFileKindName(AudioFileKind kind);

// An SDL audio format (AUDIO_S16SYS, AUDIO_F32SYS, ...), channel count and rate.
struct PcmFormat {
  int sampleRate = 44100;
  uint16_t format = 0;
  int channels = 2;
  int FrameBytes() const;
  bool operator==(const PcmFormat&) const = default;
};

// Converts interleaved PCM between formats (rate, sample type, channel count).
bool ConvertPcm(std::span<const uint8_t> source, const PcmFormat& from, const PcmFormat& to,
                std::vector<uint8_t>& out, std::string& reason);

// The bytes after a leading ID3v2 tag (all of them when there is none; none when the tag claims more).
std::span<const uint8_t> WithoutId3v2Tag(std::span<const uint8_t> bytes);
// Skips a leading ID3v2 tag and its padding, which the mixer's own tag reading cannot be trusted with;
// false when no MP3 frame follows the tag.
bool SkipMp3Tag(std::span<const uint8_t>& bytes);
// Decodes a whole file into `target`. False with a reason for anything that cannot be played.
bool DecodeToPcm(std::span<const uint8_t> bytes, const PcmFormat& target, std::vector<uint8_t>& out,
                 std::string& reason);

// Keeps SDL_mixer's decoders usable for as long as it lives. When no mixer is open it opens one on
// SDL's "dummy" driver, which plays nowhere; an already open mixer is used as it is.
class MixerForDecoding {
 public:
  MixerForDecoding();
  ~MixerForDecoding();
  MixerForDecoding(const MixerForDecoding&) = delete;
  MixerForDecoding& operator=(const MixerForDecoding&) = delete;
  bool Ready() const;
  const std::string& Reason() const { return reason_; }

 private:
  bool opened_ = false;
  std::string reason_;
};

}  // namespace gk
