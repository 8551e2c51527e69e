// The offline mixer: what the show's calls make audible, frame by frame against the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "TestAudio.h"
#include "platform/audio/OfflineAudioDevice.h"
#include "platform/audio/WavParser.h"

namespace gk {
namespace {

using test::Fixture;
using test::Rms;
using test::ToneWav;

// The tests read Pcm() as interleaved stereo 16-bit samples at this many frames per second, and
// WritesTheSoundTrack checks that the written file carries this rate.
constexpr int kRate = 44100;
constexpr double kSineRms = 0.7071067811865476;  // RMS of a sine of amplitude 1

// Truncates toward zero, so Frame(0.3) is 13230; the size checks and Level's window both count
// frames this way.
size_t Frame(double seconds) {
  return static_cast<size_t>(seconds * kRate);
}

// RMS of one channel over [from, to) seconds as a fraction of full scale, measured over Frame(to)
// - Frame(from) frames; a tone of amplitude 0.5 gives about 0.5 * kSineRms, or 0.354.
double Level(const OfflineAudioDevice& device, double from, double to, int channel = 0) {
  return Rms(device.Pcm(), channel, Frame(from), Frame(to) - Frame(from));
}

// Checks both channels, since the stereo index starts at twice the frame. It runs to the end of
// everything rendered so far, so callers advance the clock first.
bool AllZero(const OfflineAudioDevice& device, double from) {
  const auto& pcm = device.Pcm();
  for (size_t i = Frame(from) * 2; i < pcm.size(); ++i) {
    if (pcm[i] != 0) return false;
  }
  return true;
}

TEST(OfflineMusicTest, WavMusicIsAudibleAtItsOwnLevel) {
  OfflineAudioDevice device;
  std::string reason;
  // ToneWav makes a 22050 Hz mono file, so equal levels on both output channels show that it is
  // spread to stereo at kRate.
  ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.5, 0.5), &reason)) << reason;
  EXPECT_TRUE(device.IsMusicPlaying());
  device.AdvanceTo(0.3);
  // Rendering is driven only by AdvanceTo: after 0.3 s, exactly Frame(0.3) stereo frames exist.
  EXPECT_EQ(device.Pcm().size(), Frame(0.3) * 2);
  EXPECT_NEAR(Level(device, 0.01, 0.29, 0), 0.5 * kSineRms, 0.01);
  EXPECT_NEAR(Level(device, 0.01, 0.29, 1), 0.5 * kSineRms, 0.01);
}

TEST(OfflineMusicTest, Mp3MusicIsDecodedAndAudible) {
  for (const char* name : {"tone440.mp3", "tone880_id3.mp3"}) {
    OfflineAudioDevice device;
    std::string reason;
    ASSERT_TRUE(device.PlayMusic(Fixture(name), &reason)) << name << ": " << reason;
    device.AdvanceTo(0.25);
    EXPECT_NEAR(Level(device, 0.05, 0.25), 0.5 * kSineRms, 0.05) << name;
    device.AdvanceTo(1.0);
    // Both files end before 1.0 s, so the first queued event is EC_COMPLETE and the music has
    // stopped.
    EXPECT_EQ(device.NextMediaEvent(), EC_COMPLETE) << name;
    EXPECT_FALSE(device.IsMusicPlaying());
  }
}

// The play list as the main loop drives it: each end event starts the next file.
TEST(OfflineMusicTest, PlayListPlaysInOrderAndRaisesEndEvents) {
  OfflineAudioDevice device;
  const std::vector<std::vector<uint8_t>> files = {ToneWav(440, 0.2, 0.2), ToneWav(660, 0.2, 0.6)};
  size_t next = 0;
  ASSERT_TRUE(device.PlayMusic(files[next++]));
  std::vector<double> endTimes;
  // Thirty steps of 1/30 s each: an end is seen at the first step at or past it, so it can be up
  // to one step late.
  for (int frame = 1; frame <= 30; ++frame) {
    double t = frame / 30.0;
    device.AdvanceTo(t);
    // Drains every queued event before the next step. Starting the next file here makes it begin
    // at t rather than at the exact end of the previous file.
    for (int code; (code = device.NextMediaEvent()) != kNoMediaEvent;) {
      ASSERT_EQ(code, EC_COMPLETE);
      endTimes.push_back(t);
      if (next < files.size()) {
        ASSERT_TRUE(device.PlayMusic(files[next++]));
      }
    }
  }
  // The first file ends in the frame that reaches 0.2 s; the second starts there and lasts 0.2 s.
  ASSERT_EQ(endTimes.size(), 2u);
  EXPECT_NEAR(endTimes[0], 0.2, 1.0 / 30 + 1e-9);
  // The second file starts at endTimes[0], so its end can't be seen less than 0.2 s after that.
  EXPECT_GT(endTimes[1], endTimes[0] + 0.2 - 1e-9);
  EXPECT_NEAR(Level(device, 0.01, 0.19), 0.2 * kSineRms, 0.01);
  // The second file has amplitude 0.6, about 0.424 RMS, measured from the step in which it
  // started.
  EXPECT_NEAR(Level(device, endTimes[0] + 0.01, endTimes[0] + 0.19), 0.6 * kSineRms, 0.02);
  // No file follows the last end, so the rest of the track is silence.
  EXPECT_TRUE(AllZero(device, endTimes[1]));
  EXPECT_FALSE(device.IsMusicPlaying());
}

TEST(OfflineMusicTest, RewindReplaysASingleFile) {
  OfflineAudioDevice device;
  ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.1, 0.5)));
  int ends = 0;
  // Steps of 10 ms up to 0.35 s; each end event rewinds the same file, so it plays again from the
  // step in which it ended.
  for (int frame = 1; frame <= 35; ++frame) {
    device.AdvanceTo(frame / 100.0);
    if (device.NextMediaEvent() == EC_COMPLETE) {
      ++ends;
      device.RewindMusic();
    }
  }
  EXPECT_EQ(ends, 3);  // ends at 0.1, 0.2 and 0.3; the fourth pass is still playing
  EXPECT_TRUE(device.IsMusicPlaying());
  EXPECT_NEAR(Level(device, 0.31, 0.35), 0.5 * kSineRms, 0.02);
}

// An end that has happened but has not been read is discarded when the music is replaced, rewound
// or stopped before the event is drained.
TEST(OfflineMusicTest, EndsThatNoLongerApplyAreDropped) {
  struct Case {
    const char* name;
    void (*after)(OfflineAudioDevice&);
  };
  const Case cases[] = {
      {"replaced", [](OfflineAudioDevice& d) { d.PlayMusic(ToneWav(440, 1.0)); }},
      {"rewound", [](OfflineAudioDevice& d) { d.RewindMusic(); }},
      {"stopped", [](OfflineAudioDevice& d) { d.StopMusic(); }},
  };
  for (const Case& c : cases) {
    OfflineAudioDevice device;
    // A 0.05 s file ends inside the 0.1 s advance, so an end event is pending when c.after runs.
    ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.05)));
    device.AdvanceTo(0.1);  // the file ends in here
    c.after(device);        // and the show acts before it drains the event
    EXPECT_EQ(device.NextMediaEvent(), kNoMediaEvent) << c.name;
  }
}

TEST(OfflineMusicTest, StoppedMusicIsSilentAndRaisesNoEvent) {
  OfflineAudioDevice device;
  ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.2, 0.5)));
  device.AdvanceTo(0.05);
  // Stopping at 0.05 s cuts the 0.2 s file short: it is audible before, silent after, and raises
  // no end event for the unfinished file.
  device.StopMusic();
  device.AdvanceTo(0.5);
  EXPECT_GT(Level(device, 0.0, 0.05), 0.3);
  EXPECT_TRUE(AllZero(device, 0.05));
  EXPECT_EQ(device.NextMediaEvent(), kNoMediaEvent);
}

TEST(OfflineMusicTest, VolumeScalesTheLevelAndMuteSilences) {
  struct Case {
    int hundredths;
    double gain;
  };
  // Volumes are in hundredths of a decibel and the expected gain is 10^(hundredths/2000): -600
  // gives 10^-0.3 ≈ 0.501187 and -2000 gives 0.1, while -10000 is expected as total silence rather
  // than 10^-5.
  for (const Case& c :
       {Case{0, 1.0}, Case{-600, 0.501187}, Case{-2000, 0.1}, Case{-4000, 0.01}, Case{-10000, 0.0}}) {
    OfflineAudioDevice device;
    device.SetMusicVolume(c.hundredths);  // set before the file: carried over to it
    ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.3, 0.8)));
    device.AdvanceTo(0.25);
    // The tolerance shrinks with the gain, from 0.012 at full level to 0.002 for silence.
    EXPECT_NEAR(Level(device, 0.0, 0.25), 0.8 * kSineRms * c.gain, 0.002 + 0.01 * c.gain) << c.hundredths;
    if (c.hundredths == -10000) {
      EXPECT_TRUE(AllZero(device, 0.0));
    }
  }
}

// A failed PlayMusic returns false with a reason, leaves the previous file stopped, and does not
// stop a later good file from playing.
TEST(OfflineMusicTest, UndecodableMusicIsSkippedAndStopsTheOldFile) {
  auto corruptWav = ToneWav(440, 0.2);
  corruptWav[16] = 0xFF;  // the format chunk's size now runs far past the end
  corruptWav[17] = 0xFF;
  corruptWav[18] = 0xFF;
  auto corruptMp3 = Fixture("tone440.mp3");
  // Keeps the first four bytes and overwrites the rest with a repeating pattern.
  for (size_t i = 4; i < corruptMp3.size(); ++i) corruptMp3[i] = static_cast<uint8_t>(i * 7);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"corrupt WAV", corruptWav},
      {"MP3 header and junk", corruptMp3},
      {"MP3 header only", {0xFF, 0xF3, 0x40, 0xC4}},
      {"junk", std::vector<uint8_t>(300, 0x5A)},
      {"nothing", {}},
  };
  for (const auto& [name, bytes] : cases) {
    OfflineAudioDevice device;
    // A 1 s tone is playing when the bad bytes arrive; none of the 0.2 s rendered afterwards may
    // be audible, so the failure must stop it.
    ASSERT_TRUE(device.PlayMusic(ToneWav(440, 1.0)));
    std::string reason;
    EXPECT_FALSE(device.PlayMusic(bytes, &reason)) << name;
    EXPECT_FALSE(reason.empty()) << name;
    EXPECT_FALSE(device.IsMusicPlaying()) << name;
    device.AdvanceTo(0.2);
    EXPECT_TRUE(AllZero(device, 0.0)) << name;
    EXPECT_EQ(device.NextMediaEvent(), kNoMediaEvent) << name;
    // A good file afterwards still plays.
    ASSERT_TRUE(device.PlayMusic(ToneWav(440, 1.0, 0.5))) << name;
    device.AdvanceTo(0.4);
    // Amplitude 0.5 gives about 0.354 RMS, which is above the 0.3 threshold.
    EXPECT_GT(Level(device, 0.2, 0.4), 0.3) << name;
  }
}

TEST(OfflineSoundTest, LoopingBufferPlaysUntilStoppedThenIsSilent) {
  OfflineAudioDevice device;
  std::string reason;
  auto buffer = device.CreateSoundBuffer(ToneWav(440, 0.05, 0.5), &reason);
  ASSERT_TRUE(buffer) << reason;
  EXPECT_NEAR(buffer->Duration(), 0.05, 1e-3);
  // Play(true) loops, and the status reports both flags combined with bitwise or.
  buffer->Play(true);
  EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  device.AdvanceTo(0.5);  // ten times its length
  // Measured at the end of the span, after the 0.05 s buffer has wrapped many times.
  EXPECT_NEAR(Level(device, 0.4, 0.5), 0.5 * kSineRms, 0.02);
  EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  buffer->Stop();
  // Stop clears both flags at once, and the following silence shows that the loop has really
  // ended.
  EXPECT_EQ(buffer->GetStatus(), 0u);
  device.AdvanceTo(0.8);
  EXPECT_TRUE(AllZero(device, 0.5));
}

TEST(OfflineSoundTest, OneShotBufferEndsAndCanBeStartedAgain) {
  OfflineAudioDevice device;
  auto buffer = device.CreateSoundBuffer(ToneWav(440, 0.1, 0.5));
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  EXPECT_EQ(buffer->GetStatus(), DSBSTATUS_PLAYING);
  device.AdvanceTo(0.3);
  // A one-shot buffer drops to status 0 once its 0.1 s have played.
  EXPECT_EQ(buffer->GetStatus(), 0u);
  EXPECT_GT(Level(device, 0.0, 0.1), 0.3);
  EXPECT_TRUE(AllZero(device, 0.1));
  // Rewinding before Play restarts the buffer from its start, and the level at 0.3 to 0.35 s shows
  // the replay.
  buffer->Rewind();
  buffer->Play(false);
  device.AdvanceTo(0.35);
  EXPECT_GT(Level(device, 0.3, 0.35), 0.3);
}

TEST(OfflineSoundTest, PlayWhilePlayingDoesNotRestart) {
  OfflineAudioDevice device;
  auto buffer = device.CreateSoundBuffer(ToneWav(440, 0.1, 0.5));
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  device.AdvanceTo(0.06);
  // Play on a buffer that is already playing leaves its position where it is.
  buffer->Play(false);
  device.AdvanceTo(0.2);
  EXPECT_TRUE(AllZero(device, 0.1));  // ended at 0.1, not 0.16
}

TEST(OfflineSoundTest, RewindRestartsAPlayingBuffer) {
  OfflineAudioDevice device;
  auto buffer = device.CreateSoundBuffer(ToneWav(440, 0.1, 0.5));
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  device.AdvanceTo(0.06);
  // Rewinding at 0.06 s restarts the buffer, so it sounds until about 0.16 s and is silent from
  // 0.17 s on.
  buffer->Rewind();
  device.AdvanceTo(0.2);
  EXPECT_GT(Level(device, 0.1, 0.15), 0.3);  // still sounding after its own length
  EXPECT_TRUE(AllZero(device, 0.17));
}

TEST(OfflineSoundTest, VolumePanAndPrimaryVolumeShapeTheLevels) {
  struct Case {
    int volume;
    int pan;
    int primary;
    double left;
    double right;
  };
  // The left and right columns are gains relative to a 0.5-amplitude tone at full level.
  const double full = 0.5 * kSineRms;
  // Pan takes away from the far side: a negative pan lowers the right and a positive one the left,
  // and all three settings add in hundredths of a decibel. For volume -600, pan 2000 and primary
  // -600 the right gets -1200 (10^-0.6 ≈ 0.2512), and the left a further -2000 for -3200 (≈
  // 0.02512).
  for (const Case& c : {Case{0, 0, 0, 1.0, 1.0}, Case{-2000, 0, 0, 0.1, 0.1}, Case{0, -10000, 0, 1.0, 0.0},
                        Case{0, 10000, 0, 0.0, 1.0}, Case{0, -2000, 0, 1.0, 0.1}, Case{0, 0, -2000, 0.1, 0.1},
                        Case{-600, 2000, -600, 0.02512, 0.2512}, Case{0, 0, -10000, 0.0, 0.0}}) {
    OfflineAudioDevice device;
    // The primary volume is set before the buffer exists and still applies to it.
    device.SetPrimaryVolume(c.primary);
    auto buffer = device.CreateSoundBuffer(ToneWav(440, 0.5, 0.5));
    ASSERT_TRUE(buffer);
    buffer->SetVolume(c.volume);
    buffer->SetPan(c.pan);
    buffer->Play(false);
    device.AdvanceTo(0.3);
    std::string label = "volume " + std::to_string(c.volume) + " pan " + std::to_string(c.pan) + " primary " +
                        std::to_string(c.primary);
    EXPECT_NEAR(Level(device, 0.0, 0.3, 0), full * c.left, 0.002 + 0.01 * c.left) << label;
    EXPECT_NEAR(Level(device, 0.0, 0.3, 1), full * c.right, 0.002 + 0.01 * c.right) << label;
  }
}

TEST(OfflineSoundTest, PrimaryVolumeLeavesTheMusicAlone) {
  OfflineAudioDevice device;
  // Even -10000 on the primary volume leaves the music at full level.
  device.SetPrimaryVolume(-10000);
  ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.3, 0.5)));
  device.AdvanceTo(0.2);
  EXPECT_NEAR(Level(device, 0.0, 0.2), 0.5 * kSineRms, 0.01);
}

TEST(OfflineSoundTest, StopAllSoundsStopsEveryBuffer) {
  OfflineAudioDevice device;
  auto a = device.CreateSoundBuffer(ToneWav(440, 0.05));
  auto b = device.CreateSoundBuffer(ToneWav(660, 0.05));
  ASSERT_TRUE(a && b);
  a->Play(true);
  b->Play(false);
  // At 0.02 s both are still playing, since a loops and b is 0.05 s long.
  device.AdvanceTo(0.02);
  // Stops the looping buffer and the one-shot buffer alike.
  device.StopAllSounds();
  EXPECT_EQ(a->GetStatus(), 0u);
  EXPECT_EQ(b->GetStatus(), 0u);
  device.AdvanceTo(0.2);
  EXPECT_TRUE(AllZero(device, 0.02));
}

TEST(OfflineSoundTest, Mp3SoundHasItsLength) {
  OfflineAudioDevice device;
  std::string reason;
  auto buffer = device.CreateSoundBuffer(Fixture("tone440.mp3"), &reason);
  ASSERT_TRUE(buffer) << reason;
  EXPECT_NEAR(buffer->Duration(), 0.3, 0.06);  // the encoder pads a little
  buffer->Play(false);
  device.AdvanceTo(0.2);
  EXPECT_GT(Level(device, 0.05, 0.2), 0.25);
}

TEST(OfflineSoundTest, UndecodableSoundGivesNoBuffer) {
  OfflineAudioDevice device;
  auto bad = ToneWav(440, 0.1);
  bad[20] = 3;  // format tag: IEEE float
  std::string reason;
  // Rejected at creation: no buffer comes back, and the reason names the tag.
  EXPECT_EQ(device.CreateSoundBuffer(bad, &reason), nullptr);
  EXPECT_NE(reason.find("format tag 3"), std::string::npos) << reason;
  // Ten zero bytes are refused as well.
  EXPECT_EQ(device.CreateSoundBuffer(std::vector<uint8_t>(10, 0), &reason), nullptr);
}

// Playing, setting the volume of, and stopping a buffer after its device is destroyed must still
// work, and Stop still clears its status.
TEST(OfflineSoundTest, BufferOutlivesItsDevice) {
  std::shared_ptr<SoundBuffer> buffer;
  {
    OfflineAudioDevice device;
    buffer = device.CreateSoundBuffer(ToneWav(440, 0.05));
    ASSERT_TRUE(buffer);
  }
  buffer->Play(true);
  buffer->SetVolume(-100);
  buffer->Stop();
  EXPECT_EQ(buffer->GetStatus(), 0u);
}

// AdvanceTo ignores an earlier time, a repeat of the current time, NaN and infinity, so only the
// first 0.5 s is rendered and the clock stays there.
TEST(OfflineAudioDeviceTest, ClockOnlyMovesForward) {
  OfflineAudioDevice device;
  device.AdvanceTo(0.5);
  device.AdvanceTo(0.25);
  device.AdvanceTo(0.5);
  device.AdvanceTo(std::nan(""));
  device.AdvanceTo(std::numeric_limits<double>::infinity());
  EXPECT_EQ(device.Pcm().size(), Frame(0.5) * 2);
  EXPECT_DOUBLE_EQ(device.Clock(), 0.5);
}

TEST(OfflineAudioDeviceTest, WritesTheSoundTrack) {
  OfflineAudioDevice device;
  ASSERT_TRUE(device.PlayMusic(ToneWav(440, 0.2, 0.5)));
  // Nine steps of 1/30 s render 0.3 s, which runs past the 0.2 s file, so the track ends in
  // silence.
  for (int frame = 1; frame <= 9; ++frame) device.AdvanceTo(frame / 30.0);
  std::filesystem::path path = std::filesystem::path(GK_TEST_OUTPUT) / "audio" / "offline_track.wav";
  // The directories are created before WriteWav is called.
  std::filesystem::create_directories(path.parent_path());
  std::string reason;
  ASSERT_TRUE(device.WriteWav(path, &reason)) << reason;
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  WavParseResult wav = ParseWav(bytes);
  ASSERT_TRUE(wav) << wav.reason;
  EXPECT_EQ(wav.format.nChannels, 2);
  EXPECT_EQ(wav.format.nSamplesPerSec, static_cast<uint32_t>(kRate));
  // The written data is Frame(0.3) frames of two 16-bit channels, four bytes per frame.
  EXPECT_EQ(wav.samples.size(), Frame(0.3) * 4);
}

}  // namespace
}  // namespace gk
