// The glimmerkit program without any display: runs that need windows fail at once and say why, the
// others end quietly; --help documents the program's switches and variables.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// exitCode stays -1 when the pipe cannot be opened or the program does not exit normally.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

Outcome RunWithoutDisplay(const std::string& arguments) {
  // Unsets both display variables so no window can open, sends settings to a directory under the
  // test output, and caps the run at 20 s with timeout, which exits 124 when time runs out. It
  // also merges stderr into the captured text.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" GK_TEST_OUTPUT
                              "/no-display timeout 20 " GK_SAVER_PATH " " +
                              arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
  const int status = pclose(pipe);
  // WIFEXITED is false when a signal ended the command, and that case is reported as -1.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(SaverProgram, RunsThatNeedWindowsFailAtOnceWithoutADisplay) {
  // The settings dialog (/c, or no arguments at all) needs a display as much as the show does.
  for (const char* arguments : {"/s", "/t", "/p 1234", "-window-id 0x200001", "-root", "/c", ""}) {
    const Outcome outcome = RunWithoutDisplay(arguments);
    EXPECT_EQ(outcome.exitCode, 1) << arguments << ": " << outcome.output;  // 124 would be a hang
    EXPECT_NE(outcome.output.find("glimmerkit: no display"), std::string::npos) << outcome.output;
  }
}

TEST(SaverProgram, ModesWithoutWindowsEndQuietly) {
  // These modes open no window, so they exit 0 even with no display.
  for (const char* arguments : {"/r", "/a", "/n"}) {
    const Outcome outcome = RunWithoutDisplay(arguments);
    EXPECT_EQ(outcome.exitCode, 0) << arguments << ": " << outcome.output;
  }
}

TEST(SaverProgram, HelpNamesTheModesAndTheShowVariable) {
  const Outcome outcome = RunWithoutDisplay("--help");
  EXPECT_EQ(outcome.exitCode, 0);
  for (const char* text :
       {"/s", "/t", "/p WINDOW", "-window-id", "-root", "GLIMMERKIT_DOCUMENT", "XSCREENSAVER_WINDOW"})
    EXPECT_NE(outcome.output.find(text), std::string::npos) << text;
}

TEST(SaverProgram, ABadWindowIdIsRejectedWithUsage) {
  const Outcome outcome = RunWithoutDisplay("-window-id nonsense");
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.output.find("usage: glimmerkit"), std::string::npos) << outcome.output;
}

TEST(SaverProgram, VersionAndUsageErrorsNeverStartARun) {
  const Outcome version = RunWithoutDisplay("--version");
  EXPECT_EQ(version.exitCode, 0);
  // rfind from position 0 checks that the output starts with the program name.
  EXPECT_EQ(version.output.rfind("glimmerkit ", 0), 0u) << version.output;
  EXPECT_EQ(version.output.find("no display"), std::string::npos) << version.output;
  // An unknown switch, a misspelt one and values the program rejects are usage errors: exit 2 and
  // the usage text, with no run started.
  for (const char* arguments :
       {"--versions", "/s --fullscreen", "--volume 101", "--picture-position middle", "/s --fps 1000"}) {
    const Outcome outcome = RunWithoutDisplay(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("usage: glimmerkit"), std::string::npos) << outcome.output;
  }
}

TEST(SaverProgram, SettingsGivenOnTheCommandLineAreKept) {
  const std::string settings = GK_TEST_OUTPUT "/no-display/glimmerkit/settings.ini";
  std::filesystem::remove(settings);
  // /r ends without a window, yet the switches on its command line are still written to
  // settings.ini under the config directory that RunWithoutDisplay sets.
  const Outcome outcome = RunWithoutDisplay("/r --picture-position fit --volume 40 --mute --fps 60");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  std::ifstream in(settings);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The names the player reads them by.
  for (const char* line : {R"("\"PicPos\"" = dword:1)", R"("\"SoundVolume\"" = dword:40)",
                           R"("\"MuteSound\"" = dword:1)", R"("\"FrameRate\"" = dword:60)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

}  // namespace
