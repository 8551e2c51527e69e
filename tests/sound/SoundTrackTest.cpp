// The sound track of a headless render: the show's music and sounds mixed against the frames' clock
// and written as a WAV file of the kept stretch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/QX_DocResManager.h"
#include "platform/audio/TestAudio.h"
#include "platform/audio/WavParser.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/ShowContext.h"
#include "sound/QX_WAV_Constructor.h"
#include "sound/SoundDevice.h"
#include "sound/SoundTrack.h"

namespace gk {
namespace {

namespace fs = std::filesystem;
using test::Rms;
using test::ToneWav;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SoundTrackTest, TheKeptFramesGetTheShowsMusicAndSounds) {
  fs::create_directories(GK_TEST_OUTPUT);
  const fs::path out = fs::path(GK_TEST_OUTPUT) / "sound_track.wav";
  fs::remove(out);

  QX_DocResManager resources;
  ResourceRecord record;
  record.data = ToneWav(880, 0.25, 0.4);
  const ResourceKey key{u"ping.wav", 3};
  resources.OtherData().push_back({key, {record}});
  resources.AfterRead(QX_DocResManager::kCurrentVersion);
  {
    SoundTrack track;
    ShowContext context;
    context.resources = &resources;
    context.audioDevice = track.Audio().Device();
    ShowScope scope(context);
    EXPECT_EQ(CurrentAudioDevice(), &track.Device()) << "sound objects are prepared on the offline mixer";
    QX_SlideShow_Light show;
    auto music = std::make_shared<QX_AudioFile>();
    music->EmbeddedFile.data = ToneWav(440, 0.5, 0.2);
    show.audioFiles = {music};
    auto wav = std::make_unique<QX_WAV_Constructor>();
    wav->waveLink.key = key;
    auto slide = std::make_shared<QX_SlideContainer>();
    slide->soundConstructors.push_back(std::move(wav));
    show.slides = {slide};

    // Frame 0 the loading picture, frame 1 the load, then the show; only frames from 1 s on are kept.
    for (int i = 0; i < 75; ++i) {
      const double t = i / 30.0;
      track.AdvanceTo(t);
      if (i == 1) {
        show.PrepareSlides();
        track.StartShow(show);
        track.StartShow(show);  // a second display's load changes nothing
      }
      if (i >= 2) show.Advance(static_cast<float>(t));
    }
    std::string error;
    ASSERT_TRUE(track.Write(out, 1.0, 2.5, &error)) << error;
    EXPECT_EQ(track.Device().Clock(), 2.5);
  }
  EXPECT_EQ(CurrentAudioDevice(), nullptr);

  const std::vector<uint8_t> bytes = ReadFile(out);
  WavParseResult wav = ParseWav(bytes);
  ASSERT_TRUE(wav) << wav.reason;
  EXPECT_EQ(wav.format.nChannels, 2);
  EXPECT_EQ(wav.format.nSamplesPerSec, 44100u);
  ASSERT_EQ(wav.samples.size(), size_t{66150} * 4) << "1.5 s of stereo 16-bit samples";
  std::vector<int16_t> pcm(wav.samples.size() / 2);
  std::memcpy(pcm.data(), wav.samples.data(), wav.samples.size());
  // The looping sound and the music both play all along.
  for (double at : {0.0, 0.5, 1.2}) {
    EXPECT_GT(Rms(pcm, 0, static_cast<size_t>(at * 44100), 4410), 0.2) << at;
    EXPECT_GT(Rms(pcm, 1, static_cast<size_t>(at * 44100), 4410), 0.2) << at;
  }
}

TEST(SoundTrackTest, AnEmptyStretchIsAnEmptyFileAndAFailedWriteSaysWhy) {
  fs::create_directories(GK_TEST_OUTPUT);
  const fs::path out = fs::path(GK_TEST_OUTPUT) / "sound_track_empty.wav";
  SoundTrack track;
  std::string error;
  ASSERT_TRUE(track.Write(out, 2.0, 1.0, &error)) << error;
  WavParseResult wav = ParseWav(ReadFile(out));
  ASSERT_TRUE(wav) << wav.reason;
  EXPECT_EQ(wav.samples.size(), 0u);
  // Under a regular file there is no folder to write into.
  error.clear();
  EXPECT_FALSE(track.Write(out / "t.wav", 0, 1, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace gk
