/*
 * Renders music and sounds in software. Each source is a Voice of interleaved float stereo at the
 * device rate. When AdvanceTo moves the clock, MixVoice adds each voice into a float buffer, which
 * is then clamped and appended to pcm_ as 16-bit samples. Sound buffers share their Voice with the
 * device, which keeps only weak references and drops expired ones. Music has a Voice of its own,
 * and every music call moves the event generation on.
 */
#include "platform/audio/OfflineAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioUnits.h"
#include "platform/audio/WavWriter.h"

namespace gk {
namespace {

class OfflineSoundBuffer final : public SoundBuffer {
 public:
  OfflineSoundBuffer(std::shared_ptr<OfflineAudioDevice::Voice> voice, double duration)
      : voice_(std::move(voice)), duration_(duration) {}
  // Play on a voice that is already playing changes nothing, not even the looping flag; otherwise
  // it starts from the first frame.
  void Play(bool looping) override {
    if (voice_->playing) return;
    voice_->playing = true;
    voice_->looping = looping;
    voice_->frame = 0;
  }
  void Stop() override {
    voice_->playing = false;
    voice_->frame = 0;
  }
  void Rewind() override { voice_->frame = 0; }
  void SetVolume(int hundredths) override { voice_->volume = hundredths; }
  void SetPan(int hundredths) override { voice_->pan = hundredths; }
  uint32_t GetStatus() const override {
    if (!voice_->playing) return 0;
    return DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0u);
  }
  double Duration() const override { return duration_; }

 private:
  std::shared_ptr<OfflineAudioDevice::Voice> voice_;
  double duration_;
};

// Adds `frames` frames of a voice into `mix` at `gain` and `pan`; returns the frames actually used
// before a non-looping voice ran out (so the caller can tell where it ended).
size_t MixVoice(OfflineAudioDevice::Voice& voice, float* mix, size_t frames, float gain, PanGains pan) {
  size_t total = voice.samples.size() / 2;
  if (total == 0) {
    voice.playing = false;
    return 0;
  }
  float left = gain * pan.left, right = gain * pan.right;
  size_t done = 0;
  while (done < frames) {
    // A looping voice wraps to frame 0 and keeps filling; a one-shot stops and returns the frames
    // it got to mix.
    if (voice.frame >= total) {
      if (!voice.looping) {
        voice.playing = false;
        voice.frame = 0;
        return done;
      }
      voice.frame = 0;
    }
    // Example: with 300 frames to fill and 100 left in a looping voice of 1000 frames, the first
    // block is 100 frames, then one of 200 after the wrap.
    size_t n = std::min(frames - done, total - voice.frame);
    const float* source = voice.samples.data() + voice.frame * 2;
    float* target = mix + done * 2;
    for (size_t i = 0; i < n; ++i) {
      target[2 * i] += source[2 * i] * left;
      target[2 * i + 1] += source[2 * i + 1] * right;
    }
    voice.frame += n;
    done += n;
  }
  // A one-shot that ends exactly on the last requested frame is stopped here, so its end shows in
  // this call rather than the next one.
  if (!voice.looping && voice.frame >= total) {
    voice.playing = false;
    voice.frame = 0;
  }
  return done;
}

}  // namespace

OfflineAudioDevice::OfflineAudioDevice(int sampleRate)
    : sampleRate_(std::max(8000, sampleRate)), format_{sampleRate_, AUDIO_F32SYS, 2} {}

OfflineAudioDevice::~OfflineAudioDevice() = default;

double OfflineAudioDevice::Clock() const {
  return static_cast<double>(frame_) / sampleRate_;
}

void OfflineAudioDevice::AdvanceTo(double seconds) {
  // Non-finite times and times not after the clock are ignored, so the clock never goes back.
  if (!std::isfinite(seconds) || !(seconds > Clock())) return;
  // Rounds to the nearest frame: at 44100 Hz, 1/30 s is 1470 frames.
  int64_t target = std::llround(seconds * sampleRate_);
  if (target <= frame_) return;
  size_t frames = static_cast<size_t>(target - frame_);
  mix_.assign(frames * 2, 0.0f);

  if (hasMusic_ && music_.playing) {
    MixVoice(music_, mix_.data(), frames, GainFromHundredths(music_.volume), PanGains{});
    if (!music_.playing) {
      music_.frame = music_.samples.size() / 2;  // stays at its end until rewound or replaced
      // The event is posted while AdvanceTo runs, so NextMediaEvent returns it as soon as
      // AdvanceTo returns.
      events_.Post(EC_COMPLETE);
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const auto& v) { return v.expired(); }),
                voices_.end());
  for (const auto& weak : voices_) {
    auto voice = weak.lock();
    if (!voice || !voice->playing) continue;
    // Sounds are scaled by primaryGain_ and music is not; music is mixed with default pan gains.
    MixVoice(*voice, mix_.data(), frames, GainFromHundredths(voice->volume) * primaryGain_,
             PanGainsFromHundredths(voice->pan));
  }

  size_t start = pcm_.size();
  pcm_.resize(start + mix_.size());
  for (size_t i = 0; i < mix_.size(); ++i) {
    float s = std::clamp(mix_[i], -1.0f, 1.0f);
    // Clamping comes first, so 1.2 becomes 32767 and -1 becomes -32767.
    pcm_[start + i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
  frame_ = target;
}

bool OfflineAudioDevice::WriteWav(const std::filesystem::path& path, std::string* reason) const {
  return WriteWavFile(path, pcm_, 2, sampleRate_, reason);
}

bool OfflineAudioDevice::Decode(std::span<const uint8_t> bytes, std::vector<float>& samples,
                                std::string& reason) {
  AudioFileKind kind = DetectAudioFileKind(bytes);
  // The decoding mixer is opened only when a non-WAV file of a known kind first appears, and it is
  // kept for later files.
  if (kind != AudioFileKind::Wav && kind != AudioFileKind::Unknown && !decoders_) {
    decoders_ = std::make_unique<MixerForDecoding>();
  }
  std::vector<uint8_t> pcm;
  if (!DecodeToPcm(bytes, format_, pcm, reason)) {
    // When the decoding mixer could not be opened, its own reason is appended to the decode
    // failure.
    if (decoders_ && !decoders_->Ready() && !decoders_->Reason().empty())
      reason += " (" + decoders_->Reason() + ")";
    return false;
  }
  samples.resize(pcm.size() / sizeof(float));
  std::memcpy(samples.data(), pcm.data(), samples.size() * sizeof(float));
  return true;
}

bool OfflineAudioDevice::PlayMusic(std::span<const uint8_t> bytes, std::string* reason) {
  std::vector<float> samples;
  std::string why;
  bool ok = Decode(bytes, samples, why);
  music_.samples = std::move(samples);
  music_.frame = 0;
  // A failed decode leaves the music empty and stopped, and still discards any pending end event.
  music_.playing = ok;
  hasMusic_ = ok;
  events_.NextGeneration();
  if (!ok && reason) *reason = why;
  return ok;
}

void OfflineAudioDevice::StopMusic() {
  music_.playing = false;
  events_.NextGeneration();
}

void OfflineAudioDevice::RewindMusic() {
  // Rewind with no music loaded does nothing and leaves the generation as it is.
  if (!hasMusic_) return;
  music_.frame = 0;
  music_.playing = true;
  events_.NextGeneration();
}

bool OfflineAudioDevice::IsMusicPlaying() const {
  return hasMusic_ && music_.playing;
}

void OfflineAudioDevice::SetMusicVolume(int hundredths) {
  music_.volume = hundredths;
}

std::shared_ptr<SoundBuffer> OfflineAudioDevice::CreateSoundBuffer(std::span<const uint8_t> bytes,
                                                                   std::string* reason) {
  auto voice = std::make_shared<Voice>();
  std::string why;
  if (!Decode(bytes, voice->samples, why)) {
    if (reason) *reason = why;
    return nullptr;
  }
  double duration = static_cast<double>(voice->samples.size() / 2) / sampleRate_;
  // The device holds only a weak reference, so the voice lives exactly as long as the returned
  // buffer.
  voices_.push_back(voice);
  return std::make_shared<OfflineSoundBuffer>(std::move(voice), duration);
}

void OfflineAudioDevice::SetPrimaryVolume(int hundredths) {
  primaryGain_ = GainFromHundredths(hundredths);
}

void OfflineAudioDevice::StopAllSounds() {
  for (const auto& weak : voices_) {
    if (auto voice = weak.lock()) {
      voice->playing = false;
      voice->frame = 0;
    }
  }
}

}  // namespace gk
