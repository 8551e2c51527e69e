#pragma once
// The audio services the show plays through: one music stream (the play list) and any number of sound
// buffers (the sound objects), with volumes in hundredths of a decibel (0 full, -10000 silent) and pans
// from -10000 (left) to 10000 (right). Two devices implement it: LiveAudioDevice plays through
// SDL_mixer, OfflineAudioDevice mixes into memory against a clock for headless renders.
//
// Everything is called on the main thread. The end of a music file is reported through
// NextMediaEvent(), which the main loop drains; no audio thread ever calls back into the show.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace gk {

// The media event of a music file that played to its end.
inline constexpr int EC_COMPLETE = 1;
// NextMediaEvent() when nothing is waiting.
inline constexpr int kNoMediaEvent = -1;

// Bits of SoundBuffer::GetStatus().
inline constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
inline constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

// Decoded samples on a channel of their own.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  // Starts playback from the beginning, once or looping until Stop. A buffer that is already playing
  // keeps playing as it was.
  virtual void Play(bool looping) = 0;
  // Halts playback; the next Play starts from the beginning.
  virtual void Stop() = 0;
  // Back to the first sample: a playing buffer restarts from there, a stopped one is unchanged.
  virtual void Rewind() = 0;
  virtual void SetVolume(int hundredths) = 0;
  virtual void SetPan(int hundredths) = 0;
  // DSBSTATUS_PLAYING while it plays, with DSBSTATUS_LOOPING when it loops; 0 once it has ended.
  virtual uint32_t GetStatus() const = 0;
  // Length of the decoded sound in seconds (0 when nothing could be decoded).
  virtual double Duration() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // False when no audio output could be opened; every call then succeeds and does nothing.
  virtual bool HasDevice() const = 0;
  // "no device: <reason>", or what plays the sound.
  virtual std::string DeviceStatus() const = 0;

  // Music. PlayMusic replaces whatever plays with the file in `bytes` (copied), from its start. Bytes
  // that cannot be decoded leave the music stopped and return false with a reason.
  virtual bool PlayMusic(std::span<const uint8_t> bytes, std::string* reason = nullptr) = 0;
  // The same for a file named by path; only a regular file is played.
  bool PlayMusicFile(const std::filesystem::path& path, std::string* reason = nullptr);
  virtual void StopMusic() = 0;
  // Restarts the current file from its beginning, also after it has ended.
  virtual void RewindMusic() = 0;
  virtual bool IsMusicPlaying() const = 0;
  virtual void SetMusicVolume(int hundredths) = 0;
  // The next waiting media event (EC_COMPLETE), or kNoMediaEvent. Ends of files that were replaced,
  // rewound or stopped since are dropped.
  virtual int NextMediaEvent() = 0;

  // Sounds. WAV bytes (PCM, 8/16-bit, mono/stereo) or any compressed file the music decodes (MP3).
  // Returns null with a reason when the bytes cannot be decoded; without a device, a silent buffer.
  virtual std::shared_ptr<SoundBuffer> CreateSoundBuffer(std::span<const uint8_t> bytes,
                                                         std::string* reason = nullptr) = 0;
  std::shared_ptr<SoundBuffer> CreateSoundBufferFromFile(const std::filesystem::path& path,
                                                         std::string* reason = nullptr);
  // The level every sound buffer is mixed at, on top of its own volume (the music is not affected).
  virtual void SetPrimaryVolume(int hundredths) = 0;
  // Stops every sound buffer of the device.
  virtual void StopAllSounds() = 0;
};

}  // namespace gk
