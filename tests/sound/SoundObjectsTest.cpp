// Sound objects on slides, mixed by the offline device against the show's clock: when they start, loop,
// replay and stop with their timelines and slides, at what level, and what happens to bad sound data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "SoundTestSupport.h"
#include "document/QX_DocResManager.h"
#include "platform/audio/OfflineAudioDevice.h"
#include "platform/audio/WavParser.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/ShowContext.h"
#include "sound/QX_MP3_Constructor.h"
#include "sound/QX_WAV_Constructor.h"
#include "sound/ShowAudio.h"
#include "sound/SoundDevice.h"
#include "sound/SoundLength.h"

namespace gk {
namespace {

using test::Fixture;
using test::FmtBody;
using test::Riff;
using test::Rms;
using test::ToneWav;

using test::kFrame;
using test::kSineRms;
// Default key that Wav links to. A test makes that link resolve by storing a wave under the same
// key with AddWave; the tests that never call AddWave for it get an unresolved link.
const ResourceKey kBells{u"C:\\Sounds\\bells.wav", 42};

// A show with sound objects on its slides, played by the offline mixer.
class SoundShow : public ::testing::Test {
 protected:
  // audio_ reads its settings through a callback that returns the public `settings` member at the
  // moment of each call. A test can therefore change `settings` after construction, as the release
  // test does with volume 50 before Prepare, and ShowAudio still sees the new value. audio_
  // receives device_'s address, and device_ is declared and built before it.
  SoundShow() : audio_(&device_, [this] { return settings; }) {
    context_.resources = &resources_;
    context_.audioDevice = &device_;
    // The scope is emplaced only after the resource table and device are put into context_. Sound
    // objects created later in a test then find this table and this device. A test that opens its
    // own ShowScope replaces it only until that scope ends.
    scope_.emplace(context_);
  }

  // Appends one record under `key` and then reruns AfterRead with the current version, as for a
  // table just read. The bad-data test calls this once per case with a different key each time.
  void AddWave(const ResourceKey& key, std::vector<uint8_t> bytes) {
    ResourceRecord record;
    record.path = key.name;
    record.data = std::move(bytes);
    resources_.OtherData().push_back({key, {record}});
    resources_.AfterRead(QX_DocResManager::kCurrentVersion);
  }

  // The tests pass mode 0 for a sound that loops for as long as its slide shows, and mode 1 for
  // one that follows its timeline's shown and hidden phases.
  static std::unique_ptr<QX_WAV_Constructor> Wav(int32_t mode, const ResourceKey& key = kBells) {
    auto wav = std::make_unique<QX_WAV_Constructor>();
    wav->waveLink.key = key;
    wav->Timeline().mode.value = mode;
    return wav;
  }

  // A slide of `show` seconds without fades, holding `sounds`.
  static std::shared_ptr<QX_SlideContainer> Slide(
      uint32_t show, std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds = {}) {
    // Fades are zeroed so that a slide's time on screen is exactly `show` seconds. This lets the
    // level windows in the tests line up with whole seconds.
    auto slide = std::make_shared<QX_SlideContainer>();
    slide->FadeIn = 0;
    slide->FadeOut = 0;
    slide->Show = show;
    slide->soundConstructors = std::move(sounds);
    return slide;
  }

  // The slides are prepared before the audio starts the show, so StartShow sees prepared slides.
  void Prepare() {
    show_.PrepareSlides();
    audio_.StartShow(show_);
  }

  // Frames at 30 per second up to `seconds`, as the player runs them: the show advances, the mixer
  // plays up to the frame's time, media events are handled.
  void RunTo(double seconds) {
    // clock_ is kept between calls, so a second RunTo carries on from where the first stopped. The
    // 1e-9 slack keeps a frame landing on `seconds` from being dropped by rounding in the summed
    // 1/30 steps.
    for (; clock_ <= seconds + 1e-9; clock_ += kFrame) {
      // Each frame advances the show, then mixes up to the same time, then handles media events.
      // In this order a sound started by the show in a frame is mixed in that same frame.
      show_.Advance(static_cast<float>(clock_));
      device_.AdvanceTo(clock_);
      audio_.PumpMediaEvents();
    }
  }

  // RMS of the mixed output on one channel between two show times. Exact silence gives 0.0, which
  // the EXPECT_EQ checks rely on.
  double Level(double from, double to, int channel = 0) const {
    return test::Level(device_, from, to, channel);
  }

  MusicSettings settings;
  OfflineAudioDevice device_;
  ShowAudio audio_;
  QX_DocResManager resources_;
  ShowContext context_;
  // Held in an optional so the scope can be built in the constructor body, after context_ is
  // filled in.
  std::optional<ShowScope> scope_;
  QX_SlideShow_Light show_;
  double clock_ = 0;
};

TEST(SoundLengthTest, WavLengthIsTheDataOverTheByteRateRounded) {
  struct Case {
    uint32_t rate;
    uint16_t channels, bits;
    size_t dataBytes;
    uint32_t hundredths;
  };
  // hundredths = dataBytes × 100 / (rate × channels × bits / 8), rounded to nearest. For example,
  // 220 × 100 / 44 100 = 0.499 gives 0, while 221 gives 0.501 and so 1. Likewise 12 345 × 100 /
  // 8000 = 154.3 gives 154, and 50 000 000 × 100 / 44 100 = 113 378.7 gives 113 379.
  const Case cases[] = {
      {22050, 1, 16, 88200, 200},  // 44 100 bytes a second: two seconds
      {44100, 2, 16, 88200, 50},
      {44100, 1, 8, 220, 0},
      {44100, 1, 8, 221, 1},
      {44100, 1, 8, 0, 0},
      {8000, 1, 8, 12345, 154},
      // Above 42 MB the product with 100 no longer fits 32 bits.
      {22050, 1, 16, 50000000, 113379},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataBytes);
    // The data chunk is all zeros; only its size matters to the length.
    auto bytes =
        Riff({{"fmt ", FmtBody(1, c.channels, c.rate, c.bits)}, {"data", std::vector<uint8_t>(c.dataBytes)}});
    WavParseResult wav = ParseWav(bytes);
    ASSERT_TRUE(wav) << wav.reason;
    EXPECT_EQ(WavLengthHundredths(wav), c.hundredths);
  }
  // Three bytes are no RIFF file, so parsing fails and the length comes back empty rather than
  // zero.
  EXPECT_FALSE(WavLengthHundredths(ParseWav(std::vector<uint8_t>{1, 2, 3})));
}

TEST(SoundLengthTest, CompressedLengthIsWholeSecondsTimes100) {
  // Whole seconds times 100, truncated rather than rounded. 2.99 gives 200 and 0.306 gives 0. NaN
  // and negative durations give no value.
  EXPECT_EQ(CompressedLengthHundredths(2.0), 200u);
  EXPECT_EQ(CompressedLengthHundredths(2.99), 200u);
  EXPECT_EQ(CompressedLengthHundredths(3.0), 300u);
  EXPECT_EQ(CompressedLengthHundredths(0.306), 0u);
  EXPECT_FALSE(CompressedLengthHundredths(std::nan("")));
  EXPECT_FALSE(CompressedLengthHundredths(-1.0));
  // Measured from the bytes when nothing has decoded them yet: a 0.3 s MP3 (with the encoder's
  // padding) lasts no whole second; bytes that are no sound at all have no length.
  auto mp3 = CompressedLengthHundredths(Fixture("tone440.mp3"));
  ASSERT_TRUE(mp3);
  EXPECT_EQ(*mp3, 0u);
  // Bytes holding no sound give no length at all, unlike the short MP3, which gives 0.
  EXPECT_FALSE(CompressedLengthHundredths(std::vector<uint8_t>(100, 0x55)));
}

TEST_F(SoundShow, AWavSoundTimesItsTimelineByItsLength) {
  AddWave(kBells, ToneWav(440, 2.0, 0.5, 22050));  // 88 200 bytes at 44 100 bytes a second
  auto wav = Wav(1);
  // A fade is set on the document's timeline to show that the render object's copy drops it to 0.
  wav->Timeline().fadeInTime.SetValue(70);
  auto object = wav->CreateRenderObject();
  const QX_TimeLineControl& timeline = object->Owner().Timeline();
  // Both ends of the shown duration become the sound's length, 200 hundredths for 2 s, so each
  // shown phase lasts exactly as long as the sound.
  EXPECT_EQ(timeline.shownDuration.min.value, 200u);
  EXPECT_EQ(timeline.shownDuration.max.value, 200u);
  EXPECT_EQ(timeline.fadeInTime.value, 0u);
  EXPECT_EQ(timeline.fadeOutTime.value, 0u);
  EXPECT_EQ(timeline.fadeInTime.Seconds(), 0.0f);
  // The document's own constructor keeps its settings: only the render object's copy changes.
  EXPECT_EQ(wav->Timeline().shownDuration.min.value, 100u);
  EXPECT_EQ(wav->Timeline().fadeInTime.value, 70u);
  EXPECT_EQ(object->Kind(), 1);
  EXPECT_FALSE(object->NeedsSceneTexture());
}

TEST_F(SoundShow, AWavWithAnUnknownDataSizePlaysTheSamplesThatAreThere) {
  // As streaming writers leave it: the data chunk's size 0xFFFFFFFF.
  auto bytes = ToneWav(440, 1.0, 0.5, 22050);  // 44 100 bytes of samples: one second
  // With a 16-byte fmt body, the data chunk's size field sits at offsets 40..43: 12 bytes of RIFF
  // header, 24 of fmt chunk, then 4 for the "data" tag.
  for (int i = 0; i < 4; ++i) bytes[40 + i] = 0xFF;
  AddWave(kBells, bytes);
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(Wav(1));
  show_.slides = {Slide(3, std::move(sounds))};
  Prepare();
  RunTo(1.5);
  // The length comes from the 44 100 sample bytes actually present, giving 100 hundredths, not
  // from the stored size.
  EXPECT_EQ(show_.slides[0]->SoundList[0]->Owner().Timeline().shownDuration.min.value, 100u);
  EXPECT_NEAR(Level(0.1, 0.9), 0.5 * kSineRms, 0.02);
  EXPECT_EQ(Level(1.1, 1.4), 0.0) << "one second of sound, then its hidden phase";
}

TEST_F(SoundShow, ALoopingWavSoundStopsWhenItsSlideEnds) {
  AddWave(kBells, ToneWav(440, 0.3, 0.5, 22050));
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(Wav(0));
  // Slide 0 holds the looping sound. Slide 1 is empty, so the silence from 1 s to 2 s shows that
  // the sound stopped with its slide.
  show_.slides = {Slide(1, std::move(sounds)), Slide(1)};
  Prepare();
  RunTo(3.5);
  // Slide 0 from 0 to just after 1 s, slide 1 to just after 2 s, slide 0 again.
  EXPECT_NEAR(Level(0.05, 0.95), 0.5 * kSineRms, 0.02) << "loops over the whole slide, past its 0.3 s";
  EXPECT_EQ(Level(1.1, 2.0), 0.0) << "silent on the next slide";
  EXPECT_NEAR(Level(2.2, 3.0), 0.5 * kSineRms, 0.02) << "plays again when its slide returns";
}

TEST_F(SoundShow, ASoundThatCyclesReplaysInEachShownPhase) {
  // 0.5 s shown (its length), 1 s hidden, no fades: audible about 0.07..0.57, 1.6..2.1, 3.2..3.7.
  AddWave(kBells, ToneWav(440, 0.5, 0.5, 22050));
  auto wav = Wav(1);
  // 100 hundredths means one second hidden between the 0.5 s shown phases.
  wav->Timeline().hiddenDuration.min.value = 100;
  wav->Timeline().hiddenDuration.max.value = 100;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(std::move(wav));
  show_.slides = {Slide(10, std::move(sounds))};
  Prepare();
  RunTo(4.0);
  EXPECT_GT(Level(0.15, 0.5), 0.3);
  EXPECT_EQ(Level(0.75, 1.55), 0.0);
  EXPECT_GT(Level(1.8, 2.0), 0.3);
  EXPECT_EQ(Level(2.35, 3.1), 0.0);
  EXPECT_GT(Level(3.4, 3.6), 0.3);
}

TEST_F(SoundShow, AnMp3SoundPlaysItsWholeSecondsThenWaitsForTheNextShownPhase) {
  // 1.4 s of sound: shown for 1 s (its whole seconds), hidden for 1 s, then from the beginning again.
  auto mp3 = std::make_unique<QX_MP3_Constructor>();
  mp3->soundFile.data = Fixture("tone440_1400ms.mp3");
  mp3->soundFile.name = u"C:\\Music\\tone440.mp3";
  mp3->Timeline().mode.value = 1;
  mp3->Timeline().hiddenDuration.min.value = 100;
  mp3->Timeline().hiddenDuration.max.value = 100;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(std::move(mp3));
  show_.slides = {Slide(10, std::move(sounds))};
  Prepare();
  RunTo(3.0);
  const auto& shown = show_.slides[0]->SoundList[0]->Owner().Timeline().shownDuration;
  // 1.4 s truncates to 1 whole second, so the shown duration is 100 whatever the fraction.
  EXPECT_EQ(shown.min.value, 100u);
  EXPECT_EQ(shown.max.value, 100u);
  EXPECT_GT(Level(0.1, 0.9), 0.2);
  EXPECT_EQ(Level(1.1, 1.9), 0.0) << "the last 0.4 s is cut off with the shown phase";
  EXPECT_GT(Level(2.1, 2.3), 0.2) << "starts again from the beginning";
}

TEST_F(SoundShow, AnAlwaysShownMp3SoundStartsOverWhenItEnds) {
  auto mp3 = std::make_unique<QX_MP3_Constructor>();
  // A 0.3 s sound has no whole seconds. The windows every half second check that it still restarts
  // instead of stopping after its first play.
  mp3->soundFile.data = Fixture("tone440.mp3");
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(std::move(mp3));
  show_.slides = {Slide(10, std::move(sounds))};
  Prepare();
  RunTo(2.0);
  for (double start : {0.1, 0.6, 1.1, 1.6}) EXPECT_GT(Level(start, start + 0.2), 0.05) << start;
}

TEST_F(SoundShow, SoundsPlayAtTheirOwnVolumeAndBalance) {
  AddWave(kBells, ToneWav(440, 0.5, 0.8, 22050));
  struct Case {
    uint32_t volume, balance;
    double left, right;  // gains
  };
  // Levels are hundredths of a dB, so gain = 10^(level / 2000). Volume 0 gives -5000, a gain of
  // 10^-2.5. Volume 50 gives -2500, a gain of 10^-1.25. Balance 0 leaves the left side at full
  // gain and puts the right side at -5000.
  const Case cases[] = {
      {100, 50, 1.0, 1.0},
      {0, 50, std::pow(10.0, -2.5), std::pow(10.0, -2.5)},  // -5000
      {50, 50, std::pow(10.0, -1.25), std::pow(10.0, -1.25)},
      {100, 0, 1.0, std::pow(10.0, -2.5)},  // full left: the right side 50 dB down
      {100, 100, std::pow(10.0, -2.5), 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " balance " << c.balance);
    // Each case gets its own device and scope, so one case's output never mixes into the next. The
    // object below is created while this scope is current, so it plays on this device.
    OfflineAudioDevice device;
    ShowContext context;
    context.resources = &resources_;
    context.audioDevice = &device;
    ShowScope scope(context);
    auto wav = Wav(0);
    wav->volume.value = c.volume;
    wav->balance.value = c.balance;
    auto object = wav->CreateRenderObject();
    // Advancing the timeline is what starts the sound. The device is then mixed past the window
    // that Rms measures.
    object->AdvanceWithTimeline(0.1f);
    device.AdvanceTo(0.4);
    const double full = 0.8 * kSineRms;
    // The tolerance is 1% of the full level, plus a floor that lets the 50 dB-down gains pass.
    EXPECT_NEAR(Rms(device.Pcm(), 0, 4410, 8820), full * c.left, 0.01 * full + 0.001);
    EXPECT_NEAR(Rms(device.Pcm(), 1, 4410, 8820), full * c.right, 0.01 * full + 0.001);
  }
}

TEST_F(SoundShow, MuteSilencesTheSoundsAndVolumeScalesThem) {
  AddWave(kBells, ToneWav(440, 0.3, 0.5, 22050));
  for (auto [volume, mute, gain] :
       {std::tuple{100, 0, 1.0}, std::tuple{50, 0, std::pow(10.0, -1.25)}, std::tuple{100, 1, 0.0}}) {
    SCOPED_TRACE(testing::Message() << "volume " << volume << " mute " << mute);
    OfflineAudioDevice device;
    MusicSettings s;
    s.volume = volume;
    s.mute = mute;
    ShowAudio audio(&device, [s] { return s; });
    ShowContext context;
    context.resources = &resources_;
    // Device() is the device this ShowAudio hands out. Objects built under this scope play on it
    // instead of the fixture's device.
    context.audioDevice = audio.Device();
    ShowScope scope(context);
    QX_SlideShow_Light show;
    std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
    sounds.push_back(Wav(0));
    show.slides = {Slide(5, std::move(sounds))};
    show.PrepareSlides();
    audio.StartShow(show);
    for (double t = 0; t < 1.0; t += kFrame) {
      show.Advance(static_cast<float>(t));
      device.AdvanceTo(t);
    }
    EXPECT_NEAR(Rms(device.Pcm(), 0, 4410, 22050), 0.5 * kSineRms * gain, 0.005);
  }
  // Each inner ShowScope has ended with its loop iteration, so the fixture's scope is in force
  // again.
  EXPECT_EQ(CurrentAudioDevice(), &device_) << "the fixture's device is current again";
}

TEST_F(SoundShow, ReleasingDeviceResourcesStopsTheMusicAndKeepsTheSoundLevel) {
  settings.volume = 50;  // sounds 25 dB down
  AddWave(kBells, ToneWav(440, 0.3, 0.5, 22050));
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(Wav(0));
  show_.slides = {Slide(10, std::move(sounds))};
  auto music = std::make_shared<QX_AudioFile>();
  // A 0.4 s music file ends early. Without the release, its end of file would restart it.
  music->EmbeddedFile.data = ToneWav(440, 0.4, 0.5);
  show_.audioFiles = {music};
  Prepare();
  RunTo(1.0);
  audio_.ReleaseDeviceResources();  // a device reset
  EXPECT_FALSE(device_.IsMusicPlaying());
  // Frames keep running after the release. The looping sound must come back without the music.
  RunTo(2.0);
  EXPECT_FALSE(device_.IsMusicPlaying()) << "no end of file starts the music again";
  // The looping sound starts over with the next frame, at the level it had.
  EXPECT_NEAR(Level(1.2, 2.0), 0.5 * kSineRms * std::pow(10.0, -1.25), 0.003);
  // Only an explicit resume restarts the music after a release.
  audio_.ResumeMusic();
  RunTo(2.5);
  EXPECT_TRUE(device_.IsMusicPlaying());
}

TEST_F(SoundShow, SoundDataThatCannotBePlayedStaysSilent) {
  const auto good = ToneWav(440, 0.3, 0.5, 22050);
  // 30 bytes stop inside the fmt chunk, whose body starts at offset 20.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> wavs = {
      {"empty", {}},
      {"not RIFF", std::vector<uint8_t>(200, 0xAB)},
      {"cut off inside its format", cut},
      {"ADPCM", Riff({{"fmt ", FmtBody(2, 1, 22050, 4)}, {"data", std::vector<uint8_t>(400, 1)}})},
      {"no data chunk", Riff({{"fmt ", FmtBody(1, 1, 22050, 16)}})},
      {"an MP3 where a WAV belongs", Fixture("tone440.mp3")},
  };
  for (size_t i = 0; i < wavs.size(); ++i) {
    SCOPED_TRACE(wavs[i].first);
    // Each case gets its own key name, "bada", "badb" and so on, so each stored record is looked
    // up on its own.
    ResourceKey key{u"bad" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 1};
    AddWave(key, wavs[i].second);
    auto wav = Wav(0, key);
    auto object = wav->CreateRenderObject();
    // No buffer is made for unplayable data. The timeline still gets the default shown duration,
    // so the slide timing does not depend on the data.
    EXPECT_EQ(static_cast<QX_WAV_Constructor&>(object->Owner()).buffer, nullptr);
    EXPECT_EQ(object->Owner().Timeline().shownDuration.min.value, 100u) << "the timeline keeps its timing";
    // The sound is enabled, advanced and disabled to go through the playback path with no buffer.
    // The final level check covers every case at once.
    object->SetEnabled(true);
    object->AdvanceWithTimeline(0.5f);
    object->SetEnabled(false);
  }
  // A link to nothing, and no resource table at all.
  auto missing = Wav(0, ResourceKey{u"nowhere.wav", 7})->CreateRenderObject();
  missing->AdvanceWithTimeline(0.1f);
  ShowContext bare;
  bare.audioDevice = &device_;
  // A context with a device but no resource table. It stays current to the end of the test, so
  // device_ is still the mixing device.
  ShowScope noTableScope(bare);
  auto noTable = Wav(0)->CreateRenderObject();
  noTable->AdvanceWithTimeline(0.1f);
  device_.AdvanceTo(1.0);
  EXPECT_EQ(Level(0, 1.0), 0.0);
}

TEST_F(SoundShow, Mp3DataThatCannotBeDecodedStaysSilent) {
  std::vector<uint8_t> garbage = Fixture("tone440.mp3");
  // The first four bytes of the real file are kept and the rest overwritten, so the data starts
  // like the file but does not decode.
  for (size_t i = 4; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37);
  const std::vector<std::vector<uint8_t>> files = {
      {}, std::vector<uint8_t>(100, 0x00), garbage, {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}};
  for (const auto& bytes : files) {
    auto mp3 = std::make_unique<QX_MP3_Constructor>();
    mp3->soundFile.data = bytes;
    mp3->soundFile.name = u"/dev/zero";  // never read: only regular files are
    auto object = mp3->CreateRenderObject();
    object->SetEnabled(true);
    object->AdvanceWithTimeline(0.5f);
  }
  device_.AdvanceTo(1.0);
  // The check allows a small level rather than demanding exact silence.
  EXPECT_LT(Level(0, 1.0), 0.01);
}

TEST(SoundWithoutDevice, ASilentShowKeepsTheTimingOfAnAudibleOne) {
  QX_DocResManager resources;
  ResourceRecord record;
  record.data = ToneWav(440, 2.0, 0.5, 22050);
  resources.OtherData().push_back({kBells, {record}});
  resources.AfterRead(QX_DocResManager::kCurrentVersion);
  // With no device and no settings callback, Device() is null. Sounds are then timed but never
  // mixed.
  ShowAudio audio(nullptr, nullptr);
  ShowContext context;
  context.resources = &resources;
  context.audioDevice = audio.Device();
  ShowScope scope(context);
  ASSERT_EQ(CurrentAudioDevice(), nullptr);

  auto wav = std::make_unique<QX_WAV_Constructor>();
  wav->waveLink.key = kBells;
  auto mp3 = std::make_unique<QX_MP3_Constructor>();
  mp3->soundFile.data = Fixture("tone440_1400ms.mp3");
  QX_SlideShow_Light show;
  std::vector<std::unique_ptr<QX_ABObj_Constructor>> sounds;
  sounds.push_back(std::move(wav));
  sounds.push_back(std::move(mp3));
  auto slide = std::make_shared<QX_SlideContainer>();
  slide->soundConstructors = std::move(sounds);
  show.slides = {slide, std::make_shared<QX_SlideContainer>()};
  show.PrepareSlides();
  audio.StartShow(show);
  // Thirty seconds of frames run with events pumped but nothing mixed, so the timing must come
  // from parsing alone.
  for (double t = 0; t < 30; t += kFrame) {
    show.Advance(static_cast<float>(t));
    audio.PumpMediaEvents();
  }
  // The silent show keeps the same lengths: 2 s of WAV gives 200, and 1.4 s of MP3 gives 100, its
  // whole seconds.
  EXPECT_EQ(slide->SoundList[0]->Owner().Timeline().shownDuration.min.value, 200u);
  EXPECT_EQ(slide->SoundList[1]->Owner().Timeline().shownDuration.min.value, 100u);
  // Releasing resources with no device must also be harmless.
  audio.ReleaseDeviceResources();
}

}  // namespace
}  // namespace gk
