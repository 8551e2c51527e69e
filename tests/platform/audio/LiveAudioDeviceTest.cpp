// The live device through SDL's "disk" audio driver, which writes what would be played to a raw file in
// real time; and without any driver, where everything must go on silently.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestAudio.h"
#include "platform/audio/AudioUnits.h"
#include "platform/audio/LiveAudioDevice.h"

namespace gk {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ToneWav;

// A sine of amplitude 1 has an RMS of 1/√2, so a tone of amplitude a should measure a × kSineRms
// in each window.
constexpr double kSineRms = 0.7071067811865476;
constexpr int kWindow = 441;  // 10 ms at 44.1 kHz

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls every 5 ms until the deadline, then checks once more, so a condition that turns true at
// the last moment still counts.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 4000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    Sleep(5);
  }
  return condition();
}

class LiveAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::create_directories(fs::path(GK_TEST_OUTPUT) / "audio");
    rawPath_ = fs::path(GK_TEST_OUTPUT) / "audio" / (std::string("live_") + info->name() + ".raw");
    fs::remove(rawPath_);
    // The driver and its output file are chosen through the environment, so both must be set
    // before the device is built. Each test writes to a raw file named after it, removed first so
    // that earlier output does not mix in.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rawPath_.c_str(), 1);
    device_ = std::make_unique<LiveAudioDevice>();
    ASSERT_TRUE(device_->HasDevice()) << device_->DeviceStatus();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The later level checks assume 44.1 kHz, 16-bit, stereo output.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_EQ(channels, 2);
  }
  void TearDown() override {
    // The device is closed before the variables go away.
    device_.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // Closes the device and reads everything it played, interleaved stereo.
  std::vector<int16_t> Played() {
    // Closing the device ends the raw file. device_ is null afterwards, so this must be each
    // test's last use of the device.
    device_.reset();
    std::ifstream file(rawPath_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An odd trailing byte is dropped.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  // RMS of each 10 ms window of one channel.
  static std::vector<double> Windows(const std::vector<int16_t>& pcm, int channel = 0) {
    std::vector<double> levels;
    // pcm.size() / 2 is the number of stereo frames; windows do not overlap, and a partial last
    // window is skipped.
    for (size_t first = 0; first + kWindow <= pcm.size() / 2; first += kWindow) {
      levels.push_back(test::Rms(pcm, channel, first, kWindow));
    }
    return levels;
  }

  static size_t CountIn(const std::vector<double>& levels, double low, double high) {
    return static_cast<size_t>(
        std::count_if(levels.begin(), levels.end(), [&](double l) { return l >= low && l <= high; }));
  }

  static bool LastFramesSilent(const std::vector<int16_t>& pcm, size_t frames) {
    // Too few samples counts as not silent.
    if (pcm.size() < frames * 2) return false;
    return std::all_of(pcm.end() - static_cast<std::ptrdiff_t>(frames * 2), pcm.end(),
                       [](int16_t s) { return s == 0; });
  }

  bool WaitForEnd(int timeoutMs = 4000) {
    // Each end event is returned once, so waiting for one consumes it.
    return WaitFor([&] { return device_->NextMediaEvent() == EC_COMPLETE; }, timeoutMs);
  }

  fs::path rawPath_;
  std::unique_ptr<LiveAudioDevice> device_;
};

TEST_F(LiveAudioTest, PlayListPlaysInOrderAndRaisesEndEvents) {
  std::string reason;
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.2, 0.2), &reason)) << reason;
  EXPECT_TRUE(device_->IsMusicPlaying());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_FALSE(device_->IsMusicPlaying());
  ASSERT_TRUE(device_->PlayMusic(ToneWav(660, 0.2, 0.6), &reason)) << reason;
  ASSERT_TRUE(WaitForEnd());
  // Gives any stray event time to arrive before checking that none is left.
  Sleep(100);
  EXPECT_EQ(device_->NextMediaEvent(), kNoMediaEvent);

  std::vector<double> levels = Windows(Played());
  const double quiet = 0.2 * kSineRms, loud = 0.6 * kSineRms;
  // About 20 windows of each file, the quiet one entirely before the loud one.
  EXPECT_GE(CountIn(levels, quiet - 0.02, quiet + 0.02), 15u);
  EXPECT_GE(CountIn(levels, loud - 0.03, loud + 0.03), 15u);
  size_t lastQuiet = 0, firstLoud = levels.size();
  for (size_t i = 0; i < levels.size(); ++i) {
    if (std::abs(levels[i] - quiet) < 0.02) lastQuiet = i;
    if (std::abs(levels[i] - loud) < 0.03) firstLoud = std::min(firstLoud, i);
  }
  // Every quiet window comes before the first loud one, so the second file started only after the
  // first had ended.
  EXPECT_LT(lastQuiet, firstLoud);
}

TEST_F(LiveAudioTest, Mp3MusicPlaysToItsEnd) {
  std::string reason;
  ASSERT_TRUE(device_->PlayMusic(Fixture("tone880_id3.mp3"), &reason)) << reason;
  ASSERT_TRUE(WaitForEnd());
  std::vector<double> levels = Windows(Played());
  EXPECT_GE(CountIn(levels, 0.5 * kSineRms - 0.05, 0.5 * kSineRms + 0.05), 15u);
}

TEST_F(LiveAudioTest, EndOfMusicIsAnnouncedAsAnSdlEvent) {
  // The events subsystem must be running for SDL_PollEvent, and the device's event type is
  // registered and non-zero.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  uint32_t type = LiveAudioDevice::MediaEventType();
  ASSERT_NE(type, 0u);
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.1)));
  bool seen = WaitFor([&] {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == type) return true;
    }
    return false;
  });
  EXPECT_TRUE(seen);
  // The SDL event does not replace the device's own queue; the end is still reported there.
  EXPECT_EQ(device_->NextMediaEvent(), EC_COMPLETE);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(LiveAudioTest, RewindReplaysAfterTheEnd) {
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.1)));
  ASSERT_TRUE(WaitForEnd());
  // Rewinding after the end starts the music again, and it ends again.
  device_->RewindMusic();
  EXPECT_TRUE(device_->IsMusicPlaying());
  EXPECT_TRUE(WaitForEnd());
}

TEST_F(LiveAudioTest, StoppedMusicIsSilentAndRaisesNoEvent) {
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.3, 0.5)));
  Sleep(100);
  device_->StopMusic();
  EXPECT_FALSE(device_->IsMusicPlaying());
  Sleep(500);  // well past where the file would have ended
  EXPECT_EQ(device_->NextMediaEvent(), kNoMediaEvent);
  std::vector<int16_t> pcm = Played();
  // The stop came 100 ms into a 0.3 s tone and 500 ms have passed since, so the last 0.3 s (13230
  // frames) must be zeros.
  EXPECT_TRUE(LastFramesSilent(pcm, 44100 * 3 / 10));
}

TEST_F(LiveAudioTest, VolumeScalesTheMusicAndMuteSilencesIt) {
  // −2000 maps to mixer volume 13 of 128, so the tone should measure 0.8 × 0.707 × 13 / 128 ≈
  // 0.057; the second tone, at −10000, must add nothing louder.
  device_->SetMusicVolume(-2000);
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.3, 0.8)));
  ASSERT_TRUE(WaitForEnd());
  device_->SetMusicVolume(-10000);
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.3, 0.8)));
  ASSERT_TRUE(WaitForEnd());  // muted music still ends
  std::vector<int16_t> pcm = Played();
  std::vector<double> levels = Windows(pcm);
  const double scaled = 0.8 * kSineRms * 13 / 128;  // -20 dB on the mixer's 128 steps
  EXPECT_GE(CountIn(levels, scaled * 0.9, scaled * 1.1), 20u);
  EXPECT_EQ(CountIn(levels, scaled * 1.1, 1.0), 0u);
}

TEST_F(LiveAudioTest, UndecodableMusicIsSkipped) {
  auto corrupt = ToneWav(440, 0.2);
  corrupt.resize(30);  // cut inside the format chunk
  auto junkMp3 = Fixture("tone440.mp3");
  // Keeps the first four bytes and overwrites the rest with a pattern, so only the start of the
  // file is intact.
  for (size_t i = 4; i < junkMp3.size(); ++i) junkMp3[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 2.0)));
  for (const auto& bytes : {corrupt, junkMp3, std::vector<uint8_t>(100, 0x33)}) {
    std::string reason;
    EXPECT_FALSE(device_->PlayMusic(bytes, &reason));
    EXPECT_FALSE(reason.empty());
    // A rejected file also leaves no music playing, even though a two-second tone was started
    // before it.
    EXPECT_FALSE(device_->IsMusicPlaying());
  }
  ASSERT_TRUE(device_->PlayMusic(ToneWav(440, 0.1)));
  EXPECT_TRUE(WaitForEnd());
}

TEST_F(LiveAudioTest, MusicFilesMustBeRegularFiles) {
  fs::path dir = fs::path(GK_TEST_OUTPUT) / "audio" / "live_files";
  fs::create_directories(dir);
  auto wav = ToneWav(440, 0.1);
  std::ofstream(dir / "tone.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  std::string reason;
  ASSERT_TRUE(device_->PlayMusicFile(dir / "tone.wav", &reason)) << reason;
  EXPECT_TRUE(WaitForEnd());
  // A folder and /dev/zero are refused in the same way ReadRegularFile refuses them.
  EXPECT_FALSE(device_->PlayMusicFile(dir, &reason));
  EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
  EXPECT_FALSE(device_->PlayMusicFile("/dev/zero", &reason));
}

TEST_F(LiveAudioTest, LoopingSoundPlaysUntilStoppedThenIsSilent) {
  std::string reason;
  auto buffer = device_->CreateSoundBuffer(ToneWav(440, 0.05, 0.5), &reason);
  ASSERT_TRUE(buffer) << reason;
  EXPECT_NEAR(buffer->Duration(), 0.05, 1e-3);
  buffer->Play(true);
  Sleep(400);  // eight times its length
  // A looping buffer reports both flags, and Stop clears its status to 0.
  EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  buffer->Stop();
  EXPECT_EQ(buffer->GetStatus(), 0u);
  Sleep(400);
  std::vector<int16_t> pcm = Played();
  EXPECT_GE(CountIn(Windows(pcm), 0.5 * kSineRms - 0.03, 0.5 * kSineRms + 0.03),
            15u);  // three times its length
  // The last 0.2 s (8820 frames) after Stop must be zeros.
  EXPECT_TRUE(LastFramesSilent(pcm, 44100 / 5));
}

TEST_F(LiveAudioTest, OneShotSoundEnds) {
  auto buffer = device_->CreateSoundBuffer(ToneWav(440, 0.05));
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING);
  EXPECT_TRUE(WaitFor([&] { return buffer->GetStatus() == 0; }, 2000));
  // Play(false) reports PLAYING without LOOPING; once the sound has finished the status is 0, and
  // Rewind does not restart it.
  buffer->Rewind();  // a stopped buffer stays stopped
  EXPECT_EQ(buffer->GetStatus(), 0u);
}

TEST_F(LiveAudioTest, PanAndPrimaryVolumeReachTheOutput) {
  auto left = device_->CreateSoundBuffer(ToneWav(440, 0.3, 0.5));
  auto muted = device_->CreateSoundBuffer(ToneWav(660, 0.3, 0.5));
  ASSERT_TRUE(left && muted);
  // kPanLeft silences the right channel. The primary volume is silenced before the second sound
  // starts, so that sound must leave no trace on either channel.
  left->SetPan(kPanLeft);
  left->Play(false);
  ASSERT_TRUE(WaitFor([&] { return left->GetStatus() == 0; }));
  device_->SetPrimaryVolume(kVolumeSilent);
  muted->Play(false);
  ASSERT_TRUE(WaitFor([&] { return muted->GetStatus() == 0; }));
  std::vector<int16_t> pcm = Played();
  EXPECT_GE(CountIn(Windows(pcm, 0), 0.5 * kSineRms - 0.03, 0.5 * kSineRms + 0.03), 20u);
  std::vector<double> right = Windows(pcm, 1);
  EXPECT_EQ(CountIn(right, 0.001, 1.0), 0u);  // right silent throughout, and so is the muted sound
  // The left sound lasts 0.3 s, about 30 windows; 32 allows for partial windows at its edges, so
  // nothing else was heard.
  EXPECT_LE(CountIn(Windows(pcm, 0), 0.001, 1.0), 32u);
}

TEST_F(LiveAudioTest, SoundsOfManyFormatsPlay) {
  std::vector<std::vector<uint8_t>> sounds = {
      ToneWav(440, 0.05, 0.5, 8000, 1), ToneWav(440, 0.05, 0.5, 48000, 2), Fixture("tone440.mp3"),
      test::Riff({{"fmt ", test::FmtBody(1, 2, 11025, 8)}, {"data", std::vector<uint8_t>(1000, 200)}})};
  for (const auto& bytes : sounds) {
    std::string reason;
    auto buffer = device_->CreateSoundBuffer(bytes, &reason);
    ASSERT_TRUE(buffer) << reason;
    EXPECT_GT(buffer->Duration(), 0.04);
  }
}

TEST_F(LiveAudioTest, UndecodableSoundGivesNoBuffer) {
  auto oversize = ToneWav(440, 0.1);
  // Bytes 16..19 are the format chunk's little-endian size, and 0x7F in the top byte makes that
  // size about two billion.
  oversize[16] = 0xFF;  // the format chunk's size now runs far past the end
  oversize[19] = 0x7F;
  std::string reason;
  EXPECT_EQ(device_->CreateSoundBuffer(oversize, &reason), nullptr);
  EXPECT_NE(reason.find("runs past the end"), std::string::npos) << reason;
  // Unrecognised bytes also give no buffer on a live device.
  EXPECT_EQ(device_->CreateSoundBuffer(std::vector<uint8_t>(50, 1), &reason), nullptr);
}

TEST_F(LiveAudioTest, BuffersOutliveTheDeviceSilently) {
  auto buffer = device_->CreateSoundBuffer(ToneWav(440, 0.05));
  ASSERT_TRUE(buffer);
  buffer->Play(true);
  device_.reset();
  // Once the device is gone the buffer reports 0, and the calls below must simply return.
  EXPECT_EQ(buffer->GetStatus(), 0u);
  buffer->Play(true);
  buffer->SetVolume(-100);
  buffer->SetPan(100);
  buffer->Rewind();
  buffer->Stop();
}

TEST_F(LiveAudioTest, ASecondDeviceHasNoOutput) {
  LiveAudioDevice second;
  EXPECT_FALSE(second.HasDevice());
  // Only one device has output at a time: the second reports a status starting with "no device",
  // and the first keeps its device.
  EXPECT_EQ(second.DeviceStatus().rfind("no device", 0), 0u);
  EXPECT_TRUE(device_->HasDevice());
}

TEST_F(LiveAudioTest, ManyBuffersGetChannelsOfTheirOwn) {
  std::vector<std::shared_ptr<SoundBuffer>> buffers;
  auto wav = ToneWav(440, 0.2);
  // Forty looping buffers play at once, each needing a channel of its own.
  for (int i = 0; i < 40; ++i) {
    buffers.push_back(device_->CreateSoundBuffer(wav));
    ASSERT_TRUE(buffers.back());
    buffers.back()->Play(true);
  }
  for (const auto& b : buffers) EXPECT_EQ(b->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // Dropping 30 buffers frees their channels, and 30 new buffers then get channels.
  buffers.resize(10);  // freed channels are handed out again
  for (int i = 0; i < 30; ++i) {
    buffers.push_back(device_->CreateSoundBuffer(wav));
    ASSERT_TRUE(buffers.back());
  }
  // StopAllSounds stops every buffer, both new and old.
  device_->StopAllSounds();
  for (const auto& b : buffers) EXPECT_EQ(b->GetStatus(), 0u);
}

// No driver at all: every call succeeds and nothing plays.
TEST(LiveAudioWithoutDeviceTest, EverythingSucceedsSilently) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The driver is read when the device is built, so the variable can be removed right after.
  LiveAudioDevice device;
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(device.HasDevice());
  EXPECT_EQ(device.DeviceStatus().rfind("no device", 0), 0u) << device.DeviceStatus();

  // Without a device, music calls succeed even for junk bytes and a missing file, yet nothing
  // plays.
  EXPECT_TRUE(device.PlayMusic(ToneWav(440, 0.1)));
  EXPECT_TRUE(device.PlayMusic(std::vector<uint8_t>(10, 0)));
  EXPECT_TRUE(device.PlayMusicFile("/no/such/file.mp3"));
  EXPECT_FALSE(device.IsMusicPlaying());
  device.SetMusicVolume(-500);
  device.RewindMusic();
  device.StopMusic();
  device.SetPrimaryVolume(-10000);
  device.StopAllSounds();
  EXPECT_EQ(device.NextMediaEvent(), kNoMediaEvent);

  // A WAV sound keeps its length: 88200 bytes at 44100 bytes per second.
  auto twoSeconds =
      test::Riff({{"fmt ", test::FmtBody(1, 1, 22050, 16)}, {"data", std::vector<uint8_t>(88200)}});
  auto buffer = device.CreateSoundBuffer(twoSeconds);
  ASSERT_TRUE(buffer);
  EXPECT_DOUBLE_EQ(buffer->Duration(), 2.0);
  buffer->Play(true);
  buffer->SetVolume(0);
  buffer->SetPan(0);
  buffer->Rewind();
  EXPECT_EQ(buffer->GetStatus(), 0u);
  buffer->Stop();
  // Unlike the live device, junk still yields a buffer here, with length 0, and a missing file
  // yields a buffer too.
  auto junk = device.CreateSoundBuffer(std::vector<uint8_t>(10, 0));
  ASSERT_TRUE(junk);
  EXPECT_EQ(junk->Duration(), 0.0);
  EXPECT_TRUE(device.CreateSoundBufferFromFile("/no/such/file.wav"));
}

}  // namespace
}  // namespace gk
