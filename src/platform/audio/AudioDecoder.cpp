#include "platform/audio/AudioDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstring>
#include <memory>

#include "platform/audio/WavParser.h"

namespace gk {
namespace {

struct ChunkDeleter {
  void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};

}  // namespace

AudioFileKind DetectAudioFileKind(std::span<const uint8_t> bytes) {
  if (LooksLikeWav(bytes)) return AudioFileKind::Wav;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return AudioFileKind::Ogg;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "fLaC", 4) == 0) return AudioFileKind::Flac;
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "ID3", 3) == 0) return AudioFileKind::Mp3;
  // An MPEG audio frame header: 11 sync bits, a version other than "reserved", a layer other than
  // "reserved".
  if (bytes.size() >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x18) != 0x08 &&
      (bytes[1] & 0x06) != 0) {
    return AudioFileKind::Mp3;
  }
  return AudioFileKind::Unknown;
}

const char* AudioFileKindName(AudioFileKind kind) {
  switch (kind) {
    case AudioFileKind::Wav:
      return "WAV";
    case AudioFileKind::Mp3:
      return "MP3";
    case AudioFileKind::Ogg:
      return "Ogg";
    case AudioFileKind::Flac:
      return "FLAC";
    case AudioFileKind::Unknown:
      break;
  }
  return "unknown";
}

int PcmFormat::FrameBytes() const {
  return channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
}

bool ConvertPcm(std::span<const uint8_t> source, const PcmFormat& from, const PcmFormat& to,
                std::vector<uint8_t>& out, std::string& reason) {
  out.clear();
  size_t fromFrame = static_cast<size_t>(from.FrameBytes());
  size_t whole = source.size() - source.size() % fromFrame;
  if (from == to) {
    out.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(whole));
    return true;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, from.format, static_cast<Uint8>(from.channels), from.sampleRate, to.format,
                        static_cast<Uint8>(to.channels), to.sampleRate) < 0) {
    reason = std::string("cannot convert the samples: ") + SDL_GetError();
    return false;
  }
  // Converted in slices of whole frames: SDL_AudioCVT works on int lengths, its buffer len_mult times
  // the input. A second of 44.1 kHz stereo per slice keeps the slice seams far apart.
  const size_t sliceFrames = 1u << 16;
  const size_t toFrame = static_cast<size_t>(to.FrameBytes());
  out.reserve(static_cast<size_t>(static_cast<double>(whole) * cvt.len_ratio) + toFrame);
  std::vector<uint8_t> work;
  for (size_t pos = 0; pos < whole; pos += sliceFrames * fromFrame) {
    size_t n = std::min(sliceFrames * fromFrame, whole - pos);
    work.assign(n * static_cast<size_t>(cvt.len_mult), 0);
    std::memcpy(work.data(), source.data() + pos, n);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(n);
    if (SDL_ConvertAudio(&cvt) < 0) {
      reason = std::string("cannot convert the samples: ") + SDL_GetError();
      out.clear();
      return false;
    }
    size_t got = static_cast<size_t>(cvt.len_cvt);
    got -= got % toFrame;
    out.insert(out.end(), work.begin(), work.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return true;
}

std::span<const uint8_t> WithoutId3v2Tag(std::span<const uint8_t> bytes) {
  // "ID3", version, flags, then the tag's size in four 7-bit bytes; a footer adds ten more bytes.
  if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return bytes;
  if ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) return bytes;
  size_t size = (size_t{bytes[6]} << 21) | (size_t{bytes[7]} << 14) | (size_t{bytes[8]} << 7) | bytes[9];
  size += 10 + ((bytes[5] & 0x10) ? 10 : 0);
  return size >= bytes.size() ? std::span<const uint8_t>() : bytes.subspan(size);
}

bool SkipMp3Tag(std::span<const uint8_t>& bytes) {
  std::span<const uint8_t> rest = WithoutId3v2Tag(bytes);
  if (rest.size() == bytes.size()) return true;
  while (!rest.empty() && rest[0] == 0) rest = rest.subspan(1);  // padding after the tag
  if (rest.size() < 2 || rest[0] != 0xFF || (rest[1] & 0xE0) != 0xE0) return false;
  bytes = rest;
  return true;
}

bool DecodeToPcm(std::span<const uint8_t> bytes, const PcmFormat& target, std::vector<uint8_t>& out,
                 std::string& reason) {
  out.clear();
  AudioFileKind kind = DetectAudioFileKind(bytes);
  if (kind == AudioFileKind::Unknown) {
    reason = "unrecognised audio format";
    return false;
  }
  if (kind == AudioFileKind::Wav) {
    WavParseResult wav = ParseWav(bytes);
    if (!wav) {
      reason = "WAV: " + wav.reason;
      return false;
    }
    PcmFormat from{static_cast<int>(wav.format.nSamplesPerSec),
                   static_cast<uint16_t>(wav.format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB),
                   wav.format.nChannels};
    return ConvertPcm(wav.samples, from, target, out, reason);
  }

  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    reason = std::string(AudioFileKindName(kind)) + ": the file is too large";
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
    reason = std::string(AudioFileKindName(kind)) + ": no decoder available (audio mixer not open)";
    return false;
  }
  // The mixer's own reading of MP3 tags overruns a buffer on some damaged tags; the sound needs none of
  // them, so the leading tag is skipped before the mixer sees the bytes.
  if (kind == AudioFileKind::Mp3 && !SkipMp3Tag(bytes)) {
    reason = std::string(AudioFileKindName(kind)) + ": no audio frame after the tag";
    return false;
  }
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!source) {
    reason = std::string("cannot read the bytes: ") + SDL_GetError();
    return false;
  }
  // Closed here rather than by the loader: some of its failure paths leave the source open.
  std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk(Mix_LoadWAV_RW(source, 0));
  SDL_RWclose(source);
  if (!chunk) {
    reason = std::string(AudioFileKindName(kind)) + ": cannot decode: " + Mix_GetError();
    return false;
  }
  if (chunk->alen == 0) {
    reason = std::string(AudioFileKindName(kind)) + ": no samples decoded";
    return false;
  }
  PcmFormat from{rate, format, channels};
  return ConvertPcm(std::span<const uint8_t>(chunk->abuf, chunk->alen), from, target, out, reason);
}

MixerForDecoding::MixerForDecoding() {
  if (Ready()) return;
  // A mixer of our own on the driver that plays nowhere, whatever SDL_AUDIODRIVER asks for.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason_ = std::string("cannot start the audio decoders: ") + SDL_GetError();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return;
  }
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
  if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 4096) != 0) {
    reason_ = std::string("cannot start the audio decoders: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  opened_ = true;
}

MixerForDecoding::~MixerForDecoding() {
  if (!opened_) return;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerForDecoding::Ready() const {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  return Mix_QuerySpec(&rate, &format, &channels) != 0;
}

}  // namespace gk
