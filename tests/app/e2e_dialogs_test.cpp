// The settings dialogs end to end: the real program under a private X server, driven from the keyboard
// with xdotool as a user would (Enter, Escape, mnemonics, arrow keys), then the settings file and the
// next saver run looked at. Without Xvfb, xdotool or ImageMagick the tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/E2eSupport.h"
#include "player/ConfigDialogModel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

// A show of one still slide: a white disc in the middle of a square grey picture.
constexpr char kRoundShow[] = "GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/saver/round.show";
constexpr char kPlayerKey[] = "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver]";
// The section of a monitor's values ("Screen 1" for the first).
std::string ScreenKey(int number) {
  return "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen " + std::to_string(number) + "]";
}

bool XorgDummyAvailable() {
  return OnPath("Xorg") && OnPath("xrandr") && fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so");
}

// Two 1024 x 768 monitors side by side on Xorg's dummy driver.
bool SwitchOnTwoMonitors(const XServer& x) {
  if (x.Run("xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 >/dev/null 2>&1") != 0) return false;
  x.Run("xrandr --addmode DUMMY1 1024x768 >/dev/null 2>&1");
  if (x.Run("xrandr --output DUMMY1 --mode 1024x768 --right-of DUMMY0 >/dev/null 2>&1") != 0) return false;
  x.Run("xrandr -q >/dev/null 2>&1");
  return true;
}

// The lines of one key's section of a settings file.
std::vector<std::string> Section(const std::string& text, const std::string& header) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[')
      inside = line == header;
    else if (inside && !line.empty())
      lines.push_back(line);
  }
  return lines;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class E2eDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    home = OutputDir() /
           ("dialogs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(home);
    fs::create_directories(home / "config");
  }

  std::vector<std::string> Env(const XServer& x, std::vector<std::string> more = {}) const {
    // No session bus: with none named, GLib would start one for the display (dbus-launch), and that
    // one outlives the test.
    std::vector<std::string> env = {x.DisplayEnv(),          "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "SDL_AUDIODRIVER=dummy", "GTK_THEME=Adwaita",
                                    "NO_AT_BRIDGE=1",        "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  fs::path Log(const std::string& name) const { return OutputDir() / ("dialogs-" + name + ".log"); }
  fs::path SettingsFile() const { return home / "config" / "glimmerkit" / "settings.ini"; }
  std::string Settings() const { return ReadText(SettingsFile()); }
  void WriteSettings(const std::string& values) const {
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << "glimmerkit-settings 1\n" << values;
  }

  // Waits (at most a minute: the program runs at a low priority, and a busy machine starves it) for a
  // visible window whose name is exactly title and gives it the keyboard. False when none appeared.
  static bool Focus(const XServer& x, const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      const std::string id =
          x.Read("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
      if (!id.empty()) {
        x.Run("xdotool windowfocus --sync " + id + " >/dev/null 2>&1");
        std::this_thread::sleep_for(300ms);  // the dialog draws its first frame
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  static void Keys(const XServer& x, const std::string& keys) {
    x.Run("xdotool key --delay 120 " + keys);
    std::this_thread::sleep_for(300ms);
  }

  // Opens the configuration dialog; the settings run's process.
  pid_t OpenConfiguration(const XServer& x, const std::string& name, std::vector<std::string> env = {}) {
    pid_t pid = Spawn({GK_SAVER_PATH, "/c"}, Env(x, env), Log(name));
    EXPECT_TRUE(Focus(x, "Glimmerkit")) << ReadText(Log(name));
    return pid;
  }

  fs::path home;
};

TEST_F(E2eDialogs, FitAndOkIsKeptAndTheNextRunShowsBars) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  pid_t settings = OpenConfiguration(x, "fit");
  // A fresh user: the list shows Fill, and opening has already written every monitor's defaults.
  x.Screenshot("config-dialog");
  const std::vector<std::string> screen = Section(Settings(), ScreenKey(1));
  EXPECT_TRUE(Holds(screen, "\"Leave Black\" = dword:0")) << Settings();
  EXPECT_TRUE(Holds(screen, "\"Width\" = dword:0")) << Settings();

  Keys(x, "Up Return");  // Fill -> Fit, Enter presses OK
  ASSERT_EQ(EndOf(settings), std::optional<int>(0)) << ReadText(Log("fit"));
  EXPECT_TRUE(Holds(Section(Settings(), kPlayerKey), "\"\\\"PicPos\\\"\" = dword:1")) << Settings();

  // The square picture stands 400 pixels high in the middle of the 600 x 400 window at (50, 50).
  pid_t run = Spawn({GK_SAVER_PATH, "/t"}, Env(x, {kRoundShow}), Log("fit-run"));
  gk::image::Image shot;
  WaitUntil(
      [&] {
        shot = x.Screenshot("fit-run");
        return LitShare(shot, {154, 52, 546, 448}) > 0.99 || Ended(run);
      },
      60s, 200ms);
  ASSERT_FALSE(WaitExit(run, 10ms).has_value()) << ReadText(Log("fit-run"));
  EXPECT_LT(LitShare(shot, {52, 52, 146, 448}), 0.01);
  EXPECT_LT(LitShare(shot, {554, 52, 648, 448}), 0.01);
  EXPECT_GT(LitShare(shot, {154, 52, 546, 448}), 0.99);
  Kill(run);
}

TEST_F(E2eDialogs, StretchAndCancelChangesNothing) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  WriteSettings(std::string(kPlayerKey) +
                "\n\"\\\"PicPos\\\"\" = dword:1\n\"\\\"SoundVolume\\\"\" = dword:40\n");
  pid_t settings = OpenConfiguration(x, "cancel");
  const std::string opened = Settings();
  Keys(x, "Up Escape");  // Fit -> Stretch, Escape cancels
  ASSERT_EQ(EndOf(settings), std::optional<int>(0)) << ReadText(Log("cancel"));
  EXPECT_EQ(Settings(), opened);
  EXPECT_TRUE(Holds(Section(Settings(), kPlayerKey), "\"\\\"PicPos\\\"\" = dword:1")) << Settings();
}

TEST_F(E2eDialogs, SoundSliderAtTheBottomStoresSilenceEvenWhenTheSettingsAreCancelled) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  pid_t settings = OpenConfiguration(x, "sound");
  Keys(x, "alt+s");
  ASSERT_TRUE(Focus(x, "Sound Settings"));
  x.Screenshot("sound-dialog");
  Keys(x, "Home");  // the horizontal slider's left end: silence
  x.Screenshot("sound-dialog-silent");
  Keys(x, "Return");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Escape");
  ASSERT_EQ(EndOf(settings), std::optional<int>(0)) << ReadText(Log("sound"));
  const std::vector<std::string> player = Section(Settings(), kPlayerKey);
  EXPECT_TRUE(Holds(player, "\"\\\"SoundVolume\\\"\" = dword:0")) << Settings();
  EXPECT_TRUE(Holds(player, "\"\\\"SoundBalance\\\"\" = dword:0")) << Settings();
  EXPECT_TRUE(Holds(player, "\"\\\"MuteSound\\\"\" = dword:0")) << Settings();
}

TEST_F(E2eDialogs, LeaveBlackOnTheSecondMonitorKeepsItBlack) {
  if (!XorgDummyAvailable()) GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  XServer x(0, 0, XServer::Kind::XorgDummy);
  ASSERT_TRUE(x.Ready());
  ASSERT_TRUE(SwitchOnTwoMonitors(x));

  pid_t settings = OpenConfiguration(x, "leave-black");
  Keys(x, "alt+d");
  ASSERT_TRUE(Focus(x, "Display Settings"));
  x.Screenshot("display-dialog-monitor-1");
  Keys(x, "ctrl+Next");  // the second tab
  Keys(x, "alt+n");      // "Display nothing on this monitor"
  x.Screenshot("display-dialog-monitor-2");
  Keys(x, "Return");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Return");
  ASSERT_EQ(EndOf(settings), std::optional<int>(0)) << ReadText(Log("leave-black"));
  const std::string text = Settings();
  EXPECT_TRUE(Holds(Section(text, ScreenKey(1)), "\"Leave Black\" = dword:0")) << text;
  EXPECT_TRUE(Holds(Section(text, ScreenKey(2)), "\"Leave Black\" = dword:1")) << text;

  pid_t run = Spawn({GK_SAVER_PATH, "/s"},
                    Env(x, {"GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/../../assets/demo/demo.show"}),
                    Log("leave-black-run"));
  const double lit = WaitForLit(x, run, {0, 0, 1024, 768}, "leave-black-left");
  ASSERT_FALSE(WaitExit(run, 10ms).has_value()) << ReadText(Log("leave-black-run"));
  EXPECT_GT(lit, 0.3);
  EXPECT_LT(LitShare(x.Screenshot("leave-black-right"), {1024, 0, 2048, 768}), 0.01);
  x.Run("xdotool key space");
  EXPECT_EQ(EndOf(run), std::optional<int>(0)) << ReadText(Log("leave-black-run"));
}

TEST_F(E2eDialogs, WebsiteOpensTheSiteInTheDefaultBrowser) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  // A stand-in browser, the desktop's default for web addresses, that records its arguments.
  const fs::path data = home / "data";
  fs::create_directories(data / "applications");
  const fs::path browser = home / "fake-browser";
  std::ofstream(browser)
      << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
      << (home / "argv.tmp").string() << "\" && mv \"" << (home / "argv.tmp").string() << "\" \""
      << (home / "argv").string() << "\"\n";
  fs::permissions(browser, fs::perms::owner_all);
  std::ofstream(data / "applications" / "fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" << browser.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  std::ofstream(data / "applications" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
         "x-scheme-handler/http=fake-browser.desktop\n";

  pid_t settings =
      OpenConfiguration(x, "website",
                        {"XDG_DATA_HOME=" + data.string(), "XDG_CONFIG_DIRS=" + (home / "none").string(),
                         "DBUS_SESSION_BUS_ADDRESS=disabled:"});
  Keys(x, "alt+w");  // "Website"
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(home / "argv") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadText(home / "argv"), "1\n" + gk::WebsiteAddress() + "\n");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Escape");
  EXPECT_EQ(EndOf(settings), std::optional<int>(0)) << ReadText(Log("website"));
}

}  // namespace
