// The play list on the offline mixer: order and looping, the volume and mute settings, files that cannot
// be played, files named only by path; and on the live device through SDL's "disk" driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "platform/audio/LiveAudioDevice.h"
#include "platform/audio/OfflineAudioDevice.h"
#include "scene/QX_AudioFile.h"
#include "scene/QX_SlideShow_Light.h"
#include "sound/MusicPlayer.h"
#include "sound/ShowAudio.h"

namespace gk {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::FmtBody;
using test::Riff;
using test::Rms;
using test::ToneWav;

using test::kFrame;
using test::kSineRms;

// A play list entry with its bytes embedded; the path defaults to an mp3 name whatever the bytes
// are, and with empty bytes the player tries the path as a file.
std::shared_ptr<QX_AudioFile> Entry(std::vector<uint8_t> bytes,
                                    std::u16string path = u"C:\\Music\\song.mp3") {
  auto file = std::make_shared<QX_AudioFile>();
  file->DisplayName = u"Song";
  file->EmbeddedFile.data = std::move(bytes);
  file->EmbeddedFile.name = std::move(path);
  return file;
}

// 0.3 s tones told apart by their level.
std::vector<uint8_t> Tone(double amplitude) {
  // A 440 Hz tone of 0.3 s; the tests tell files apart only by amplitude.
  return ToneWav(440, 0.3, amplitude);
}

class PlayList : public ::testing::Test {
 protected:
  // The settings callback counts its calls, so tests can check how often the player reads the
  // settings.
  PlayList()
      : music_(&device_, [this] {
          ++settingsReads_;
          return settings_;
        }) {}

  // Frames at 30 a second up to `seconds`; notes when a new file starts and at what time.
  void RunTo(double seconds) {
    // The clock moves in kFrame steps; the 1e-9 tolerance keeps the frame at exactly `seconds`
    // even when summing the steps lands slightly above it.
    for (; clock_ <= seconds + 1e-9; clock_ += kFrame) {
      device_.AdvanceTo(clock_);
      // Note runs when events were pumped, or while nothing is recorded yet, so the file playing
      // at the start is caught on the first frame.
      if (music_.PumpEvents() > 0 || starts_.empty()) Note();
    }
  }
  void Note() {
    // Only a change of index is recorded, and Current() of -1 (nothing playing) never is, so a
    // file that starts over does not add an entry.
    if (music_.Current() >= 0 && (starts_.empty() || starts_.back().second != music_.Current()))
      starts_.push_back({device_.Clock(), music_.Current()});
  }
  std::vector<int> Order() const {
    std::vector<int> order;
    for (const auto& s : starts_) order.push_back(s.second);
    return order;
  }
  double Level(double from, double to) const { return test::Level(device_, from, to); }

  OfflineAudioDevice device_;
  MusicSettings settings_;
  int settingsReads_ = 0;
  MusicPlayer music_;
  double clock_ = 0;
  std::vector<std::pair<double, int>> starts_;
};

TEST_F(PlayList, PlaysInOrderAndStartsOverAfterTheLast) {
  // Amplitudes 0.2, 0.4 and 0.6, which is 0.2 + 0.2 × index, the level the loop below expects.
  music_.Start({Entry(Tone(0.2)), Entry(Tone(0.4)), Entry(Tone(0.6))});
  Note();
  RunTo(2.2);
  std::vector<int> order = Order();
  // 2.2 s holds two full passes of three 0.3 s files (1.8 s), so the first six starts show the
  // wrap back to file 0.
  ASSERT_GE(order.size(), 6u);
  order.resize(6);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  // Each file is heard at its own level from the moment it starts.
  for (const auto& [start, index] : starts_) {
    // A start too close to the end of the run to fill the window from +0.05 to +0.25 s is left
    // unchecked.
    if (start + 0.25 > clock_) break;
    EXPECT_NEAR(Level(start + 0.05, start + 0.25), (0.2 + 0.2 * index) * kSineRms, 0.01) << "file " << index;
  }
  EXPECT_EQ(settingsReads_, static_cast<int>(starts_.size())) << "the settings are read again for every file";
}

TEST_F(PlayList, ASingleFileRepeats) {
  music_.Start({Entry(Tone(0.5))});
  RunTo(1.5);
  EXPECT_EQ(music_.Current(), 0);
  for (double start : {0.05, 0.4, 0.75, 1.1}) EXPECT_GT(Level(start, start + 0.2), 0.3) << start;
  EXPECT_EQ(settingsReads_, 1) << "starting over is not a new file";
}

TEST_F(PlayList, VolumeAndMuteScaleTheMusic) {
  struct Case {
    int32_t volume, mute;
    double gain;
  };
  // -2000 and -4000 hundredths of a decibel: a tenth and a hundredth of the amplitude.
  const Case cases[] = {{100, 0, 1.0}, {50, 0, 0.1}, {0, 0, 0.01}, {100, 1, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " mute " << c.mute);
    OfflineAudioDevice device;
    MusicSettings settings;
    settings.volume = c.volume;
    settings.mute = c.mute;
    MusicPlayer music(&device, [settings] { return settings; });
    music.Start({Entry(ToneWav(440, 0.5, 0.8))});
    device.AdvanceTo(0.4);
    EXPECT_NEAR(Rms(device.Pcm(), 0, 2205, 13230), 0.8 * kSineRms * c.gain, 0.002);
  }
}

TEST_F(PlayList, ANewSettingTakesEffectWithTheNextFile) {
  music_.Start({Entry(Tone(0.5)), Entry(Tone(0.5))});
  settings_.mute = 1;  // the settings dialog is used while the first file plays
  RunTo(0.2);
  EXPECT_GT(Level(0.05, 0.2), 0.3) << "the playing file keeps its level";
  RunTo(0.5);
  EXPECT_EQ(music_.Current(), 1);
  // The second file starts with the settings read again, now muted, so its window is silent.
  EXPECT_EQ(Level(0.35, 0.5), 0.0);
}

TEST_F(PlayList, FilesThatCannotBePlayedAreSkipped) {
  std::vector<uint8_t> badMp3 = Fixture("tone440.mp3");
  // Everything after the first four bytes is zeroed, leaving only the start of the file intact.
  for (size_t i = 4; i < badMp3.size(); ++i) badMp3[i] = 0;
  const auto adpcm = Riff({{"fmt ", FmtBody(2, 1, 22050, 4)}, {"data", std::vector<uint8_t>(400, 1)}});
  auto cut = Tone(0.5);
  cut.resize(30);
  // Seven entries, including a null one; of these, only 1 and 4 are expected to play.
  music_.Start({Entry(adpcm), Entry(Tone(0.3)), Entry(badMp3), Entry(cut), Entry(Fixture("tone440.mp3")),
                Entry({0x00, 0x01, 0x02}), nullptr});
  Note();
  RunTo(1.5);
  std::vector<int> order = Order();
  ASSERT_GE(order.size(), 4u);
  order.resize(4);
  // 1, 4, 1, 4: the unplayable entries are passed over on the first pass and again after the list
  // wraps.
  EXPECT_EQ(order, (std::vector<int>{1, 4, 1, 4}));
  for (size_t i : {0u, 2u, 3u, 5u, 6u}) EXPECT_TRUE(music_.Skipped(i)) << i;
  EXPECT_FALSE(music_.LastError().empty());
  EXPECT_GT(Level(0.05, 0.25), 0.15);
}

TEST_F(PlayList, AListOfNothingPlayableStaysSilentWithoutRetrying) {
  // Empty bytes, 64 bytes of 0xFF, and empty bytes with an empty path.
  music_.Start({Entry({}), Entry(std::vector<uint8_t>(64, 0xFF)), Entry({}, u"")});
  EXPECT_EQ(music_.Current(), -1);
  int events = 0;
  for (; clock_ < 3; clock_ += kFrame) {
    device_.AdvanceTo(clock_);
    events += music_.PumpEvents();
  }
  // No events and a single settings read: after finding nothing playable, the player does not keep
  // retrying the list.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(settingsReads_, 1);
  EXPECT_FALSE(device_.IsMusicPlaying());
  EXPECT_EQ(Level(0, 3), 0.0);
}

TEST_F(PlayList, AnEmptyListOrNoDevicePlaysNothing) {
  music_.Start({});
  RunTo(1.0);
  EXPECT_EQ(music_.Current(), -1);
  EXPECT_EQ(Level(0, 1), 0.0);

  // Neither a device nor a settings callback.
  MusicPlayer silent(nullptr, nullptr);
  silent.Start({Entry(Tone(0.5))});
  // Even a completion event handed in directly produces no pumped events and no current file.
  silent.OnMusicEvent(EC_COMPLETE);
  EXPECT_EQ(silent.PumpEvents(), 0);
  EXPECT_EQ(silent.Current(), -1);
}

TEST_F(PlayList, AnEntryWithoutBytesPlaysOnlyARegularFileAtItsPath) {
  fs::create_directories(GK_TEST_OUTPUT);
  const fs::path song = fs::path(GK_TEST_OUTPUT) / "music_song.wav";
  {
    auto bytes = Tone(0.5);
    std::ofstream(song, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const fs::path fifo = fs::path(GK_TEST_OUTPUT) / "music_fifo.wav";
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto path = [](const fs::path& p) { return FromUtf8(p.string()); };
  // A FIFO, /dev/zero, a directory and a missing Windows path are all skipped; only the regular
  // file at index 3 plays.
  music_.Start({Entry({}, path(fifo)), Entry({}, u"/dev/zero"), Entry({}, path(fs::path(GK_TEST_OUTPUT))),
                Entry({}, path(song)), Entry({}, u"C:\\Music\\gone.mp3")});
  RunTo(1.0);
  EXPECT_EQ(music_.Current(), 3);
  for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_TRUE(music_.Skipped(i)) << i;
  EXPECT_GT(Level(0.05, 0.25), 0.3);
  fs::remove(fifo);
}

TEST_F(PlayList, StoppedMusicIgnoresEventsUntilResumed) {
  music_.Start({Entry(Tone(0.5)), Entry(Tone(0.5))});
  RunTo(0.1);
  // After Stop, the frames still advance, but the list neither moves on nor makes sound until
  // Resume.
  music_.Stop();
  RunTo(1.0);
  EXPECT_EQ(music_.Current(), 0);
  EXPECT_EQ(Level(0.2, 1.0), 0.0);
  music_.Resume();
  RunTo(1.5);
  EXPECT_GT(Level(1.05, 1.25), 0.3);
}

// The whole path of a show: the document's play list through ShowAudio on the live device, whose
// output SDL's "disk" driver writes to a file in real time.
TEST(ShowMusic, TheMusicStartsOncePerDocumentLoad) {
  // Loading reports the show twice (the display's load and the player's frame step): the first file
  // must play on, not start over. Another show's load starts its own list.
  OfflineAudioDevice device;
  ShowAudio audio(&device, nullptr);
  QX_SlideShow_Light show;
  show.audioFiles = {Entry(Tone(0.2)), Entry(Tone(0.6))};
  audio.StartShow(show);
  device.AdvanceTo(0.15);
  audio.PumpMediaEvents();
  audio.StartShow(show);
  for (double t = 0.15; t <= 0.6; t += kFrame) {
    device.AdvanceTo(t);
    audio.PumpMediaEvents();
  }
  // By 0.6 s the second file is playing, which means the repeated StartShow did not restart the
  // first one.
  EXPECT_EQ(audio.Music().Current(), 1);
  EXPECT_NEAR(test::Level(device, 0.35, 0.55), 0.6 * kSineRms, 0.01) << "the second file follows the first";

  QX_SlideShow_Light other;
  other.audioFiles = {Entry(Tone(0.4))};
  // A different show starts its own list from file 0.
  audio.StartShow(other);
  EXPECT_EQ(audio.Music().Current(), 0);
}

TEST(LiveMusic, TheShowsPlayListIsAudibleOnTheDiskDriver) {
  fs::create_directories(GK_TEST_OUTPUT);
  const fs::path raw = fs::path(GK_TEST_OUTPUT) / "music_live.raw";
  fs::remove(raw);
  // The variables are set before the device is created, so SDL opens the disk driver and writes
  // its output to raw.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    LiveAudioDevice device;
    ASSERT_TRUE(device.HasDevice()) << device.DeviceStatus();
    ShowAudio audio(&device, nullptr);
    QX_SlideShow_Light show;
    // Two 0.2 s tones at 44100 Hz with amplitudes 0.5 and 0.25.
    show.audioFiles = {Entry(ToneWav(440, 0.2, 0.5, 44100)), Entry(ToneWav(440, 0.2, 0.25, 44100))};
    audio.StartShow(show);
    std::vector<int> order = {audio.Music().Current()};
    // About 1.1 s of wall-clock time, polling every 10 ms, which is enough to hear both files and
    // the wrap.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    while (std::chrono::steady_clock::now() < end) {
      if (audio.PumpMediaEvents() > 0) order.push_back(audio.Music().Current());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // At least three entries, 0, 1 and then 0 again once the list has wrapped.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 0);
    audio.ReleaseDeviceResources();
  }
  // The variables are cleared so that later tests open their usual driver.
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream file(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The raw bytes are read as 16-bit samples in host byte order; an odd final byte is dropped.
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  ASSERT_GT(pcm.size(), 44100u);
  // Only the first half of the samples is measured, which lies within the stretch where the music
  // was playing.
  EXPECT_GT(Rms(pcm, 0, 0, pcm.size() / 2), 0.05) << "the music reached the output";
}

TEST(LiveMusic, WithoutAnAudioDriverTheShowRunsSilent) {
  // An unknown driver name leaves SDL without an audio device.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    LiveAudioDevice device;
    EXPECT_FALSE(device.HasDevice());
    ShowAudio audio(&device, nullptr);
    QX_SlideShow_Light show;
    show.audioFiles = {Entry(Tone(0.5))};
    audio.StartShow(show);
    // With no device, pumping yields no events, and the show runs on silent.
    EXPECT_EQ(audio.PumpMediaEvents(), 0);
    audio.ReleaseDeviceResources();
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace gk
