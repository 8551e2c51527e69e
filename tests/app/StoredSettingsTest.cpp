// Every value the saver and the player read, from a settings file written by hand with the names the
// dialogs store: the framework's display values under their plain names, the player's own values with
// their double quotes as part of the name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/saver/CZozizScreensaver.h"
#include "platform/settings/SettingsTestSupport.h"
#include "sound/SoundLevels.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "glimmerkit-settings 1\n";
constexpr char kPlayerKey[] = "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\]\n";

// The player with two monitors, each shown by its own adapter, as start-up leaves them.
class SettingsReader : public CZozizScreensaver {
 public:
  SettingsReader() {
    monitors.resize(2);
    adapters.resize(2);
    for (int i = 0; i < 2; ++i) {
      monitors[i].adapterIndex = i;
      adapters[i].monitorIndex = i;
    }
    adapters[0].deviceIdentifier.fill(0x11);
    adapters[1].deviceIdentifier.fill(0x22);
  }
  bool AllScreensSame() const { return allScreensSame; }
  const AdapterRecord& Adapter(int i) const { return adapters[i]; }
  SettingsStore& Store() {
    OpenSettingsKey();
    return *settings;
  }
};

// The settings file of the test's folder is the one the saver finds under XDG_CONFIG_HOME.
class StoredSettings : public test::SettingsFolderTest {
 protected:
  void SetUp() override {
    SettingsFolderTest::SetUp();
    fs::create_directories(file.parent_path());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) oldConfigHome = old;
    hadConfigHome = old != nullptr;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  void TearDown() override {
    if (hadConfigHome)
      setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    SettingsFolderTest::TearDown();
  }
  void Write(const std::string& text) { std::ofstream(file) << kHeader << text; }

  std::string oldConfigHome;
  bool hadConfigHome = false;
};

TEST_F(StoredSettings, EveryValueIsReadUnderTheNameTheDialogsWrite) {
  Write(std::string(kPlayerKey) +
        "\"AllScreensSame\" = dword:1\n"
        "\"\\\"PicPos\\\"\" = dword:1\n"
        "\"\\\"SoundVolume\\\"\" = dword:35\n"
        "\"\\\"SoundBalance\\\"\" = dword:80\n"
        "\"\\\"MuteSound\\\"\" = dword:1\n"
        "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen 1]\n"
        "\"Adapter ID\" = binary:11111111111111111111111111111111\n"
        "\"Leave Black\" = dword:0\n"
        "\"Disable Hardware\" = dword:1\n"
        "\"Width\" = dword:800\n"
        "\"Height\" = dword:600\n"
        "\"Format\" = dword:22\n"
        "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen 2]\n"
        "\"Leave Black\" = dword:1\n");
  SettingsReader saver;
  saver.LoadSettings();
  EXPECT_TRUE(saver.AllScreensSame());
  EXPECT_EQ(saver.PicturePosition(), 1);
  const AdapterRecord& first = saver.Adapter(0);
  EXPECT_FALSE(first.leaveBlack);
  EXPECT_TRUE(first.disableHardware);
  EXPECT_EQ(first.savedWidth, 800u);
  EXPECT_EQ(first.savedHeight, 600u);
  EXPECT_EQ(first.savedFormat, 22u);
  EXPECT_TRUE(saver.Adapter(1).leaveBlack);

  const MusicSettings music = ReadMusicSettings(saver.Store());
  EXPECT_EQ(music.volume, 35);
  EXPECT_EQ(music.balance, 80);
  EXPECT_EQ(music.mute, 1);
}

TEST_F(StoredSettings, NamesWithoutTheirQuotesAreNotThePlayersValues) {
  // Another program's guess at the names: the player keeps its defaults.
  Write(std::string(kPlayerKey) +
        "\"PicPos\" = dword:0\n"
        "\"SoundVolume\" = dword:10\n"
        "\"MuteSound\" = dword:1\n");
  SettingsReader saver;
  saver.LoadSettings();
  EXPECT_EQ(saver.PicturePosition(), 2);
  const MusicSettings music = ReadMusicSettings(saver.Store());
  EXPECT_EQ(music.volume, 100);
  EXPECT_EQ(music.mute, 0);
}

TEST_F(StoredSettings, FrameRateChoosesThePacedLoopOnlyForARateItCanKeep) {
  // Absent, 0 or out of range: the classic loop; 1 to 240: frames paced at that rate.
  const std::pair<const char*, uint32_t> cases[] = {{"", 0},
                                                    {"\"\\\"FrameRate\\\"\" = dword:60\n", 60},
                                                    {"\"\\\"FrameRate\\\"\" = dword:0\n", 0},
                                                    {"\"\\\"FrameRate\\\"\" = dword:240\n", 240},
                                                    {"\"\\\"FrameRate\\\"\" = dword:241\n", 0},
                                                    {"\"\\\"FrameRate\\\"\" = dword:4294967295\n", 0},
                                                    {"\"FrameRate\" = dword:30\n", 0}};
  for (const auto& [line, rate] : cases) {
    Write(std::string(kPlayerKey) + line);
    SettingsReader saver;
    saver.LoadSettings();
    EXPECT_EQ(saver.FramesPerSecond(), rate) << line;
  }
}

TEST_F(StoredSettings, AValueThatCannotBeUsedFallsBackAloneAndTheRestIsKept) {
  // One value the readers cannot use beside good ones: that value alone takes its default.
  struct Case {
    const char* picPos;  // the value after "PicPos" =
    const char* volume;  // the value after "SoundVolume" =
    int position;        // what the saver then uses
    int percent;
  };
  const Case cases[] = {
      {"dword:7", "dword:35", 2, 35},            // no such position
      {"dword:4294967295", "dword:35", 2, 35},   // -1 as it was once stored
      {"dword:99999999999", "dword:35", 2, 35},  // more than 32 bits
      {"dword:1", "dword:banana", 1, 100},       // not a number
      {"dword:1", "string:loud", 1, 100},        // a type this version does not know
  };
  for (const Case& c : cases) {
    Write(std::string(kPlayerKey) + "\"\\\"PicPos\\\"\" = " + c.picPos + "\n\"\\\"SoundVolume\\\"\" = " +
          c.volume + "\n\"\\\"MuteSound\\\"\" = dword:1\n\"AllScreensSame\" = dword:1\n");
    SettingsReader saver;
    saver.LoadSettings();
    EXPECT_EQ(saver.PicturePosition(), c.position) << c.picPos << " " << c.volume;
    EXPECT_TRUE(saver.AllScreensSame()) << c.picPos << " " << c.volume;
    const MusicSettings music = ReadMusicSettings(saver.Store());
    EXPECT_EQ(music.volume, c.percent) << c.picPos << " " << c.volume;
    EXPECT_EQ(music.mute, 1) << c.picPos << " " << c.volume;
  }
}

}  // namespace
}  // namespace gk
