#pragma once
// An audio device that plays into memory: the same music and sound calls as the live device, mixed by
// our own mixer against a clock that the caller advances (the headless renderer steps it by one frame
// time). The result is 16-bit stereo PCM that WriteWav saves as a sound track.
//
// Order per frame: AdvanceTo(frame time) mixes up to that moment with the state the previous calls
// left; a music file that ended inside that stretch is then waiting in NextMediaEvent().
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/MediaEventQueue.h"

namespace gk {

class OfflineAudioDevice final : public AudioDevice {
 public:
  explicit OfflineAudioDevice(int sampleRate = 44100);
  ~OfflineAudioDevice() override;

  // Mixes from the current clock up to `seconds` (nothing when that is not later).
  void AdvanceTo(double seconds);
  double Clock() const;
  int SampleRate() const { return sampleRate_; }
  // Interleaved stereo samples mixed so far.
  const std::vector<int16_t>& Pcm() const { return pcm_; }
  bool WriteWav(const std::filesystem::path& path, std::string* reason = nullptr) const;

  bool HasDevice() const override { return true; }
  std::string DeviceStatus() const override { return "offline mixer"; }

  bool PlayMusic(std::span<const uint8_t> bytes, std::string* reason = nullptr) override;
  void StopMusic() override;
  void RewindMusic() override;
  bool IsMusicPlaying() const override;
  void SetMusicVolume(int hundredths) override;
  int NextMediaEvent() override { return events_.Next(); }

  std::shared_ptr<SoundBuffer> CreateSoundBuffer(std::span<const uint8_t> bytes,
                                                 std::string* reason = nullptr) override;
  void SetPrimaryVolume(int hundredths) override;
  void StopAllSounds() override;

  // Samples of one playing source: float stereo at the device's rate.
  struct Voice {
    std::vector<float> samples;
    size_t frame = 0;
    bool playing = false;
    bool looping = false;
    int volume = 0;
    int pan = 0;
  };

 private:
  bool Decode(std::span<const uint8_t> bytes, std::vector<float>& samples, std::string& reason);

  int sampleRate_;
  PcmFormat format_;
  std::unique_ptr<MixerForDecoding> decoders_;  // opened on the first compressed file
  int64_t frame_ = 0;
  std::vector<int16_t> pcm_;
  std::vector<float> mix_;
  MediaEventQueue events_;
  Voice music_;
  bool hasMusic_ = false;
  float primaryGain_ = 1.0f;
  std::vector<std::weak_ptr<Voice>> voices_;
};

}  // namespace gk
