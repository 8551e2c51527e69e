/*
 * Plays through SDL_mixer: one Mix_Music for the music and one reserved channel per
 * LiveSoundBuffer. A single LiveAudioDevice owns the output at a time, recorded in g_device, which
 * the finished hook reads to post EC_COMPLETE into events_ and push an SDL user event. Each
 * deliberate halt or replacement runs inside OnPurpose and is followed by
 * events_.NextGeneration(), so only natural ends reach NextMediaEvent. Buffers register in
 * buffers_; the device detaches those still alive when it closes, and they then stay silent.
 */
#include "platform/audio/LiveAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <climits>

#include "platform/audio/AudioUnits.h"
#include "platform/audio/QuietAlsa.h"
#include "platform/audio/WavParser.h"

namespace gk {
namespace {

// AcquireChannel grows no further, so at most this many sound buffers hold channels at once.
constexpr int kMaxChannels = 256;

// The finished hook takes no argument, so it reaches the device through this.
std::atomic<LiveAudioDevice*> g_device{nullptr};
// 0 until registered; registered once and kept for every later device in the process.
std::atomic<uint32_t> g_mediaEventType{0};

// Set while the main thread halts or replaces the music on purpose: SDL_mixer then calls the finished
// hook on this same thread, and that is not the end of a file.
thread_local bool t_haltingOnPurpose = false;

// Scoped so the flag is cleared on every way out of the block.
struct OnPurpose {
  OnPurpose() { t_haltingOnPurpose = true; }
  ~OnPurpose() { t_haltingOnPurpose = false; }
};

int MusicTypeOf(AudioFileKind kind) {
  switch (kind) {
    case AudioFileKind::Wav:
      return MUS_WAV;
    case AudioFileKind::Mp3:
      return MUS_MP3;
    case AudioFileKind::Ogg:
      return MUS_OGG;
    case AudioFileKind::Flac:
      return MUS_FLAC;
    case AudioFileKind::Unknown:
      break;
  }
  // Unknown bytes are rejected before this is asked.
  return MUS_NONE;
}

}  // namespace

// A chunk of decoded samples on a channel reserved for it.
class LiveSoundBuffer final : public SoundBuffer {
 public:
  LiveSoundBuffer(LiveAudioDevice* device, int channel, std::vector<uint8_t> pcm, double duration)
      : device_(device), channel_(channel), pcm_(std::move(pcm)), duration_(duration) {
    // The chunk uses pcm_'s bytes in place, so pcm_ must not change while chunk_ exists.
    chunk_ = Mix_QuickLoad_RAW(pcm_.data(), static_cast<Uint32>(pcm_.size()));
    // Registered even when chunk_ is null, so destruction still releases the channel through
    // Detach.
    device_->buffers_.insert(this);
    ApplyVolume();
  }
  ~LiveSoundBuffer() override {
    if (!device_) return;
    Detach();
  }

  bool Valid() const { return chunk_ != nullptr; }

  void Play(bool looping) override {
    // A buffer already playing is left as it is.
    if (!device_ || !chunk_ || Mix_Playing(channel_)) return;
    looping_ = looping;
    Start();
  }
  void Stop() override {
    if (device_) Mix_HaltChannel(channel_);
  }
  void Rewind() override {
    // Playing on the busy channel restarts it from the first sample.
    if (device_ && chunk_ && Mix_Playing(channel_)) Start();
  }
  void SetVolume(int hundredths) override {
    volume_ = hundredths;
    ApplyVolume();
  }
  void SetPan(int hundredths) override {
    pan_ = hundredths;
    // A stopped channel gets its pan on the next Start, which applies it anyway.
    if (device_ && Mix_Playing(channel_)) ApplyPan();
  }
  uint32_t GetStatus() const override {
    // A one-shot that ended, or a stopped loop, reports 0 whatever looping_ says.
    if (!device_ || !Mix_Playing(channel_)) return 0;
    return DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0u);
  }
  double Duration() const override { return duration_; }

  void ApplyVolume() {
    if (!device_) return;
    // Own gain times the primary gain: -600 with a primary of -600 gives 0.501 × 0.501 ≈ 0.251,
    // which is 32 on the mixer scale.
    Mix_Volume(channel_, MixVolumeFromGain(GainFromHundredths(volume_) * device_->primaryGain_));
  }

  // The device goes away first: stop, give the channel back and fall silent.
  void Detach() {
    // Halted before the chunk is freed, so the mixer stops reading it first.
    Mix_HaltChannel(channel_);
    if (chunk_) Mix_FreeChunk(chunk_);  // a quick-loaded chunk does not own pcm_
    chunk_ = nullptr;
    device_->ReleaseChannel(channel_);
    // Erasing here is what lets the device's closing loop make progress.
    device_->buffers_.erase(this);
    device_ = nullptr;
  }

 private:
  void Start() {
    // -1 loops until halted, 0 plays once.
    Mix_PlayChannel(channel_, chunk_, looping_ ? -1 : 0);
    ApplyPan();  // SDL_mixer drops a channel's effects whenever it halts
  }
  void ApplyPan() {
    MixPanning panning = MixPanningFromHundredths(pan_);
    Mix_SetPanning(channel_, panning.left, panning.right);
  }

  LiveAudioDevice* device_;
  int channel_;
  std::vector<uint8_t> pcm_;
  double duration_;
  Mix_Chunk* chunk_ = nullptr;
  bool looping_ = false;
  int volume_ = kVolumeFull;
  int pan_ = kPanCentre;
};

namespace {

// What a device without output hands out: keeps its length, plays nothing.
class SilentSoundBuffer final : public SoundBuffer {
 public:
  explicit SilentSoundBuffer(double duration) : duration_(duration) {}
  void Play(bool) override {}
  void Stop() override {}
  void Rewind() override {}
  void SetVolume(int) override {}
  void SetPan(int) override {}
  uint32_t GetStatus() const override { return 0; }
  double Duration() const override { return duration_; }

 private:
  double duration_;
};

}  // namespace

LiveAudioDevice::LiveAudioDevice() {
  if (g_mediaEventType.load() == 0) {
    Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) g_mediaEventType.store(type);
  }
  LiveAudioDevice* expected = nullptr;
  // A second device while one holds the output keeps open_ false and plays nothing.
  if (!g_device.compare_exchange_strong(expected, this)) {
    status_ = "no device: the audio output is held by another device";
    return;
  }
  SilenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    status_ = std::string("no device: ") + SDL_GetError();
    g_device.store(nullptr);
    return;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
  // Only a request: the spec actually opened is read back into format_, the format every decoded
  // sound is converted to.
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    status_ = std::string("no device: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device.store(nullptr);
    return;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  format_ = {rate, format, channels};
  // No channels until buffers ask, so the channel count follows AcquireChannel.
  Mix_AllocateChannels(0);
  Mix_HookMusicFinished(&LiveAudioDevice::OnMusicFinished);
  open_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  status_ = std::string("SDL_mixer on ") + (driver ? driver : "?");
}

LiveAudioDevice::~LiveAudioDevice() {
  if (!open_) return;
  // Unhooked first, so halting the music below posts no event.
  Mix_HookMusicFinished(nullptr);
  while (!buffers_.empty()) (*buffers_.begin())->Detach();
  FreeMusic();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_device.store(nullptr);
}

uint32_t LiveAudioDevice::MediaEventType() {
  return g_mediaEventType.load();
}

void LiveAudioDevice::OnMusicFinished() {
  if (t_haltingOnPurpose) return;
  LiveAudioDevice* device = g_device.load();
  if (!device) return;
  device->events_.Post(EC_COMPLETE);
  // The SDL event is pushed only when a type was registered and the event subsystem is running;
  // events_ gets the end either way.
  if (Uint32 type = g_mediaEventType.load(); type != 0 && SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event event{};
    event.type = type;
    event.user.code = EC_COMPLETE;
    SDL_PushEvent(&event);
  }
}

void LiveAudioDevice::FreeMusic() {
  if (!music_) return;
  OnPurpose onPurpose;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
  musicBytes_.clear();
  musicBytes_.shrink_to_fit();
  // Ends from the freed music are dropped.
  events_.NextGeneration();
}

bool LiveAudioDevice::PlayMusic(std::span<const uint8_t> bytes, std::string* reason) {
  if (!open_) return true;
  // Every failure frees the current music, so bad bytes leave it stopped.
  auto fail = [&](std::string why) {
    FreeMusic();
    if (reason) *reason = std::move(why);
    return false;
  };
  AudioFileKind kind = DetectAudioFileKind(bytes);
  if (kind == AudioFileKind::Unknown) return fail("unrecognised audio format");
  // SDL_RWFromConstMem takes an int length.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
  if (kind == AudioFileKind::Mp3 && !SkipMp3Tag(bytes)) return fail("MP3: no audio frame after the tag");
  if (kind == AudioFileKind::Wav) {
    // SDL_mixer reads WAV music itself; our parser decides first what is acceptable.
    if (WavParseResult wav = ParseWav(bytes); !wav) return fail("WAV: " + wav.reason);
  }
  // The mixer reads from this memory while the music plays, so the copy is kept in musicBytes_;
  // the loader's last argument of 1 closes the source with the music.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  SDL_RWops* source = SDL_RWFromConstMem(copy.data(), static_cast<int>(copy.size()));
  if (!source) return fail(std::string("cannot read the bytes: ") + SDL_GetError());
  Mix_Music* music = Mix_LoadMUSType_RW(source, static_cast<Mix_MusicType>(MusicTypeOf(kind)), 1);
  if (!music) return fail(std::string(AudioFileKindName(kind)) + ": cannot decode: " + Mix_GetError());

  // The old music is freed only once the new file has loaded.
  FreeMusic();
  music_ = music;
  musicBytes_ = std::move(copy);
  int played;
  {
    OnPurpose onPurpose;
    played = Mix_PlayMusic(music_, 0);
  }
  // Starting the new music drops events from the previous generation.
  events_.NextGeneration();
  // Failing here frees the new music too.
  if (played != 0) return fail(std::string("cannot play: ") + Mix_GetError());
  // The stored volume is set after each start.
  Mix_VolumeMusic(MixVolumeFromHundredths(musicVolume_));
  return true;
}

void LiveAudioDevice::StopMusic() {
  if (!open_) return;
  {
    OnPurpose onPurpose;
    Mix_HaltMusic();
  }
  events_.NextGeneration();
}

void LiveAudioDevice::RewindMusic() {
  if (!open_ || !music_) return;
  {
    OnPurpose onPurpose;
    Mix_PlayMusic(music_, 0);
  }
  events_.NextGeneration();
  Mix_VolumeMusic(MixVolumeFromHundredths(musicVolume_));
}

bool LiveAudioDevice::IsMusicPlaying() const {
  return open_ && music_ && Mix_PlayingMusic() != 0;
}

void LiveAudioDevice::SetMusicVolume(int hundredths) {
  musicVolume_ = hundredths;
  if (open_) Mix_VolumeMusic(MixVolumeFromHundredths(hundredths));
}

int LiveAudioDevice::NextMediaEvent() {
  return open_ ? events_.Next() : kNoMediaEvent;
}

std::shared_ptr<SoundBuffer> LiveAudioDevice::CreateSoundBuffer(std::span<const uint8_t> bytes,
                                                                std::string* reason) {
  // Bytes divided by bytes per second: 88200 bytes at 44100 per second give 2 s; anything but a
  // valid WAV gives 0.
  if (!open_) {
    // Keep the length of a WAV sound: the show times the sound object by it.
    double duration = 0;
    if (WavParseResult wav = ParseWav(bytes)) {
      duration = static_cast<double>(wav.samples.size()) / wav.format.nAvgBytesPerSec;
    }
    return std::make_shared<SilentSoundBuffer>(duration);
  }
  std::vector<uint8_t> pcm;
  std::string why;
  if (!DecodeToPcm(bytes, format_, pcm, why)) {
    if (reason) *reason = why;
    return nullptr;
  }
  // Mix_QuickLoad_RAW takes a Uint32 length.
  if (pcm.size() > UINT32_MAX) {
    if (reason) *reason = "sound too long";
    return nullptr;
  }
  int channel = AcquireChannel();
  if (channel < 0) {
    if (reason) *reason = "no free mixer channel";
    return nullptr;
  }
  // 176400 bytes of 16-bit stereo at 44100 Hz: 176400 / 4 / 44100 = 1 s.
  double duration = static_cast<double>(pcm.size()) / format_.FrameBytes() / format_.sampleRate;
  auto buffer = std::make_shared<LiveSoundBuffer>(this, channel, std::move(pcm), duration);
  // Returning null drops the buffer, whose destructor gives the channel back.
  if (!buffer->Valid()) {
    if (reason) *reason = std::string("cannot make a chunk: ") + Mix_GetError();
    return nullptr;
  }
  return buffer;
}

void LiveAudioDevice::SetPrimaryVolume(int hundredths) {
  primaryGain_ = GainFromHundredths(hundredths);
  // Live buffers pick up the new level at once.
  for (LiveSoundBuffer* buffer : buffers_) buffer->ApplyVolume();
}

void LiveAudioDevice::StopAllSounds() {
  // -1 halts every channel; buffers keep their reserved channels.
  if (open_) Mix_HaltChannel(-1);
}

int LiveAudioDevice::AcquireChannel() {
  // Released channels are reused first, lowest index first.
  for (size_t i = 0; i < channelInUse_.size(); ++i) {
    if (!channelInUse_[i]) {
      channelInUse_[i] = true;
      return static_cast<int>(i);
    }
  }
  if (channelInUse_.size() >= kMaxChannels) return -1;
  // Grows in steps of 16 up to 256; the first new index is handed out.
  size_t grown = std::min<size_t>(kMaxChannels, channelInUse_.size() + 16);
  Mix_AllocateChannels(static_cast<int>(grown));
  int channel = static_cast<int>(channelInUse_.size());
  channelInUse_.resize(grown, false);
  channelInUse_[static_cast<size_t>(channel)] = true;
  return channel;
}

void LiveAudioDevice::ReleaseChannel(int channel) {
  // Out-of-range channels are ignored.
  if (channel >= 0 && static_cast<size_t>(channel) < channelInUse_.size()) {
    channelInUse_[static_cast<size_t>(channel)] = false;
  }
}

}  // namespace gk
