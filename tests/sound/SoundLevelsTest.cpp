// The levels of the play list and of the sound objects, at the ends of their ranges and beyond, and the
// settings they come from.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings/SettingsStore.h"
#include "sound/SoundLevels.h"

namespace gk {
namespace {

TEST(SoundLevelsTest, MusicAndPrimaryVolumeFollowVolumeAndMute) {
  struct Case {
    int32_t volume, mute;
    int music, primary;
  };
  const Case cases[] = {
      {100, 0, 0, 0},
      {50, 0, -2000, -2500},
      {0, 0, -4000, -5000},
      {1, 0, -3960, -4950},
      {99, 0, -40, -50},
      {100, 1, -10000, -10000},
      {0, 1, -10000, -10000},
      {100, 7, -10000, -10000},  // any nonzero mute mutes
      {150, 0, 0, 0},
      {-20, 0, -4000, -5000},  // out of range: the nearest end
      {INT32_MIN, 0, -4000, -5000},
      {INT32_MAX, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MusicSettings settings;
    settings.volume = c.volume;
    settings.mute = c.mute;
    EXPECT_EQ(MusicVolumeHundredths(settings), c.music) << "volume " << c.volume << " mute " << c.mute;
    EXPECT_EQ(PrimaryVolumeHundredths(settings), c.primary) << "volume " << c.volume << " mute " << c.mute;
  }
}

TEST(SoundLevelsTest, SoundObjectLevelsCoverTheirRanges) {
  struct Case {
    uint32_t percent;
    int mp3Volume, mp3Balance, wavVolume, wavPan;
  };
  const Case cases[] = {
      {0, -4000, -4000, -5000, -5000}, {50, -2000, 0, -2500, 0}, {100, 0, 4000, 0, 5000},
      {1, -3960, -3920, -4950, -4900}, {101, 0, 4000, 0, 5000},  {0xFFFFFFFFu, 0, 4000, 0, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(Mp3SoundVolume(c.percent), c.mp3Volume);
    EXPECT_EQ(Mp3SoundBalance(c.percent), c.mp3Balance);
    EXPECT_EQ(WavSoundVolume(c.percent), c.wavVolume);
    EXPECT_EQ(WavSoundPan(c.percent), c.wavPan);
  }
}

TEST(SoundLevelsTest, SettingsAreReadFromThePlayersKeyWithDefaults) {
  namespace fs = std::filesystem;
  fs::create_directories(GK_TEST_OUTPUT);
  const fs::path file = fs::path(GK_TEST_OUTPUT) / "sound_settings.conf";
  fs::remove(file);
  SettingsStore store(file);

  MusicSettings defaults = ReadMusicSettings(store);
  EXPECT_EQ(defaults.volume, 100);
  EXPECT_EQ(defaults.balance, 50);
  EXPECT_EQ(defaults.mute, 0);

  // Another process (the settings dialog) writes; the next read sees it.
  SettingsStore dialog(file);
  SettingsKey key = SettingsKey::Create(dialog, "Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\");
  ASSERT_TRUE(key.SetDword("\"SoundVolume\"", 30));
  ASSERT_TRUE(key.SetDword("\"SoundBalance\"", 0));
  ASSERT_TRUE(key.SetDword("\"MuteSound\"", 1));
  MusicSettings read = ReadMusicSettings(store);
  EXPECT_EQ(read.volume, 30);
  EXPECT_EQ(read.balance, 0);
  EXPECT_EQ(read.mute, 1);

  // The names carry their quotes: an unquoted value is someone else's.
  ASSERT_TRUE(key.SetDword("SoundVolume", 5));
  EXPECT_EQ(ReadMusicSettings(store).volume, 30);
}

}  // namespace
}  // namespace gk
