#pragma once
// The audio device of a running show: SDL_mixer's music stream carries the play list, each sound buffer
// is a chunk on a channel of its own. When no output can be opened the device reports "no device" and
// every call does nothing.
//
// SDL_mixer is one per process, so only one LiveAudioDevice can hold it at a time; a second one is
// made without a device.
//
// The end of a music file is queued on the audio thread and also announced as an SDL event of type
// MediaEventType() (when SDL's event queue runs), so the main loop can wake up and drain
// NextMediaEvent().
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/MediaEventQueue.h"

struct _Mix_Music;

namespace gk {

class LiveSoundBuffer;

class LiveAudioDevice final : public AudioDevice {
 public:
  LiveAudioDevice();
  ~LiveAudioDevice() override;
  LiveAudioDevice(const LiveAudioDevice&) = delete;
  LiveAudioDevice& operator=(const LiveAudioDevice&) = delete;

  // The SDL event type posted when a music file ends (0 before the first device was opened).
  static uint32_t MediaEventType();

  bool HasDevice() const override { return open_; }
  std::string DeviceStatus() const override { return status_; }

  bool PlayMusic(std::span<const uint8_t> bytes, std::string* reason = nullptr) override;
  void StopMusic() override;
  void RewindMusic() override;
  bool IsMusicPlaying() const override;
  void SetMusicVolume(int hundredths) override;
  int NextMediaEvent() override;

  std::shared_ptr<SoundBuffer> CreateSoundBuffer(std::span<const uint8_t> bytes,
                                                 std::string* reason = nullptr) override;
  void SetPrimaryVolume(int hundredths) override;
  void StopAllSounds() override;

 private:
  friend class LiveSoundBuffer;
  static void OnMusicFinished();
  void FreeMusic();
  int AcquireChannel();
  void ReleaseChannel(int channel);

  bool open_ = false;
  std::string status_;
  PcmFormat format_;
  MediaEventQueue events_;
  _Mix_Music* music_ = nullptr;
  std::vector<uint8_t> musicBytes_;  // SDL_mixer reads the music from here while it plays
  int musicVolume_ = 0;
  float primaryGain_ = 1.0f;
  std::vector<bool> channelInUse_;
  std::set<LiveSoundBuffer*> buffers_;
};

}  // namespace gk
