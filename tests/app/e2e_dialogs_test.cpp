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

constexpr char kPlayerKey[] = "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver]";
// The section of a monitor's values ("Screen 1" for the first).
std::string ScreenKey(int number) {
  return "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\Screen " + std::to_string(number) + "]";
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
    if (const std::string tool = MissingTool({"Xvfb", "xdotool", "import"}); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    home = FreshTestFolder("dialogs-");
    fs::create_directories(home / "config");
  }

  std::vector<std::string> Env(const XServer& x, std::vector<std::string> more = {}) const {
    return DialogEnv(x, home / "config", std::move(more));
  }
  fs::path SettingsFile() const { return home / "config" / "glimmerkit" / "settings.ini"; }
  std::string Settings() const { return ReadText(SettingsFile()); }
  void WriteSettings(const std::string& values) const { e2e::WriteSettings(home / "config", values); }

  // Opens the configuration dialog; the settings run. Its log is dialogs-<name>.log.
  SaverRun OpenConfiguration(const XServer& x, const std::string& name, std::vector<std::string> env = {}) {
    SaverRun run("dialogs-" + name, {GK_SAVER_PATH, "/c"}, Env(x, std::move(env)));
    EXPECT_TRUE(Focus(x, "Glimmerkit")) << run.Log();
    return run;
  }

  fs::path home;
};

TEST_F(E2eDialogs, FitAndOkIsKeptAndTheNextRunShowsBars) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  SaverRun settings = OpenConfiguration(x, "fit");
  // A fresh user: the list shows Fill, and opening has already written every monitor's defaults.
  x.Screenshot("config-dialog");
  const std::vector<std::string> screen = Section(Settings(), ScreenKey(1));
  EXPECT_TRUE(Holds(screen, "\"Leave Black\" = dword:0")) << Settings();
  EXPECT_TRUE(Holds(screen, "\"Width\" = dword:0")) << Settings();

  Keys(x, "Up Return");  // Fill -> Fit, Enter presses OK
  ASSERT_TRUE(settings.ExitsWith(0));
  EXPECT_TRUE(Holds(Section(Settings(), kPlayerKey), "\"\\\"PicPos\\\"\" = dword:1")) << Settings();

  // The square picture stands 400 pixels high in the middle of the 600 x 400 window at (50, 50).
  SaverRun run("dialogs-fit-run", {GK_SAVER_PATH, "/t"}, Env(x, {kRoundShow}));
  gk::image::Image shot;
  run.WaitFor([&] {
    shot = x.Screenshot("fit-run");
    return LitShare(shot, {154, 52, 546, 448}) > 0.99;
  });
  ASSERT_TRUE(run.Running());
  EXPECT_LT(LitShare(shot, {52, 52, 146, 448}), 0.01);
  EXPECT_LT(LitShare(shot, {554, 52, 648, 448}), 0.01);
  EXPECT_GT(LitShare(shot, {154, 52, 546, 448}), 0.99);
}

TEST_F(E2eDialogs, StretchAndCancelChangesNothing) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  WriteSettings(std::string(kPlayerKey) +
                "\n\"\\\"PicPos\\\"\" = dword:1\n\"\\\"SoundVolume\\\"\" = dword:40\n");
  SaverRun settings = OpenConfiguration(x, "cancel");
  const std::string opened = Settings();
  Keys(x, "Up Escape");  // Fit -> Stretch, Escape cancels
  ASSERT_TRUE(settings.ExitsWith(0));
  EXPECT_EQ(Settings(), opened);
  EXPECT_TRUE(Holds(Section(Settings(), kPlayerKey), "\"\\\"PicPos\\\"\" = dword:1")) << Settings();
}

TEST_F(E2eDialogs, SoundSliderAtTheBottomStoresSilenceEvenWhenTheSettingsAreCancelled) {
  XServer x(1024, 768);
  ASSERT_TRUE(x.Ready());
  SaverRun settings = OpenConfiguration(x, "sound");
  Keys(x, "alt+s");
  ASSERT_TRUE(Focus(x, "Sound Settings"));
  x.Screenshot("sound-dialog");
  Keys(x, "Home");  // the horizontal slider's left end: silence
  x.Screenshot("sound-dialog-silent");
  Keys(x, "Return");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Escape");
  ASSERT_TRUE(settings.ExitsWith(0));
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

  SaverRun settings = OpenConfiguration(x, "leave-black");
  Keys(x, "alt+d");
  ASSERT_TRUE(Focus(x, "Display Settings"));
  x.Screenshot("display-dialog-monitor-1");
  Keys(x, "ctrl+Next");  // the second tab
  Keys(x, "alt+n");      // "Display nothing on this monitor"
  x.Screenshot("display-dialog-monitor-2");
  Keys(x, "Return");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Return");
  ASSERT_TRUE(settings.ExitsWith(0));
  const std::string text = Settings();
  EXPECT_TRUE(Holds(Section(text, ScreenKey(1)), "\"Leave Black\" = dword:0")) << text;
  EXPECT_TRUE(Holds(Section(text, ScreenKey(2)), "\"Leave Black\" = dword:1")) << text;

  SaverRun run("dialogs-leave-black-run", {GK_SAVER_PATH, "/s"},
               Env(x, {"GLIMMERKIT_DOCUMENT=" GK_TEST_FIXTURES "/../../assets/demo/demo.show"}));
  ASSERT_TRUE(run.ShowsLit(x, {0, 0, 1024, 768}, "leave-black-left"));
  EXPECT_LT(LitShare(x.Screenshot("leave-black-right"), {1024, 0, 2048, 768}), 0.01);
  x.Run("xdotool key space");
  EXPECT_TRUE(run.ExitsWith(0));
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

  SaverRun settings = OpenConfiguration(
      x, "website", {"XDG_DATA_HOME=" + data.string(), "XDG_CONFIG_DIRS=" + (home / "none").string()});
  Keys(x, "alt+w");  // "Website"
  WaitUntil([&] { return fs::exists(home / "argv"); }, 10s);
  EXPECT_EQ(ReadText(home / "argv"), "1\n" + gk::WebsiteAddress() + "\n");
  ASSERT_TRUE(Focus(x, "Glimmerkit"));
  Keys(x, "Escape");
  EXPECT_TRUE(settings.ExitsWith(0));
}

}  // namespace
