// glimmerkit: the screen saver. Plays the show embedded in its own executable.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "GlimmerkitVersion.h"
#include "app/CommandLine.h"
#include "app/DisplaySettings.h"
#include "app/saver/CZozizScreensaver.h"
#include "platform/memory/HeapPages.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredNames.h"
#include "player/DialogToolkit.h"

namespace {

const char kUsage[] =
    "usage: glimmerkit [/s | /t | /p WINDOW | /c [WINDOW] | /a | /r | /n] [SETTINGS]\n"
    "       glimmerkit -root | -window-id WINDOW [SETTINGS]\n"
    "       glimmerkit --help | --version\n"
    "\n"
    "  /s              full-screen show on every monitor; a key, a click or moving the mouse ends it\n"
    "  /t              the show in a 600 x 400 window, until the window is closed\n"
    "  /p WINDOW       the show inside X11 window WINDOW (a preview), until that window goes\n"
    "  /c [WINDOW]     settings (shows the reason when the saver cannot run here)\n"
    "  /a, /r, /n      password change, no action, prompt: nothing to do on this system\n"
    "  -window-id N    play inside X11 window N (xscreensaver and other hosts)\n"
    "  -root           play inside $XSCREENSAVER_WINDOW, or the root window\n"
    "  (no arguments, $XSCREENSAVER_WINDOW set: play inside that window)\n"
    "  (no arguments otherwise: the settings, as /c)\n"
    "\n"
    "Settings (kept in the settings file before the run, as the settings dialog keeps them):\n"
    "  --picture-position stretch|fit|fill   how the slide picture fills the screen\n"
    "  --volume N                            volume in percent (0 to 100)\n"
    "  --mute, --no-mute                     silence the show, or not\n"
    "  --fps N                               a smooth show paced at N frames per second (1 to 240, on\n"
    "                                        the display's refresh where it has one); 0: the classic loop\n"
    "\n"
    "'-' works as well as '/'. WINDOW is decimal or 0x hexadecimal.\n"
    "\n"
    "Environment:\n"
    "  GLIMMERKIT_DOCUMENT=FILE   play the show in FILE (a document, a packed saver or a Windows .scr)\n"
    "                             instead of the show this program carries\n"
    "  XSCREENSAVER_WINDOW=N      the window a host gives the saver\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/glimmerkit/settings.ini.\n"
    "Exit status: 0 done, 1 the run failed, 2 usage error. See glimmerkit(1).\n";

// Keeps the values given on the command line where the player reads its settings. False, with the file
// and the reason in *why, when they could not be written.
bool StoreOverrides(const gk::SettingOverrides& overrides, std::string* why) {
  gk::SettingsStore store(gk::SettingsStore::DefaultPath());
  gk::SettingsKey key = gk::SettingsKey::Create(store, gk::kRegistryPath);
  gk::SettingsWriteBatch batch(store);
  bool ok = key.Valid();
  if (overrides.picturePosition)
    ok = key.SetDword(gk::kPicPosValue, static_cast<std::uint32_t>(*overrides.picturePosition)) && ok;
  if (overrides.volume)
    ok = key.SetDword(gk::kSoundVolumeValue, static_cast<std::uint32_t>(*overrides.volume)) && ok;
  if (overrides.mute) ok = key.SetDword(gk::kMuteSoundValue, *overrides.mute ? 1u : 0u) && ok;
  if (overrides.framesPerSecond) ok = key.SetDword(gk::kFrameRateValue, *overrides.framesPerSecond) && ok;
  ok = batch.Commit() && ok;
  if (!ok)
    *why =
        store.LastError().empty() ? store.Path().string() + ": the values were refused" : store.LastError();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (std::string_view a : arguments) {
    if (a == "--help" || a == "-h" || a == "-help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("glimmerkit %s\n", GK_VERSION);
      return 0;
    }
  }
  gk::CommandLineResult parsed = gk::ParseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "glimmerkit: %s\n", parsed.error.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (std::string why; parsed.overrides.Any() && !StoreOverrides(parsed.overrides, &why))
    std::fprintf(stderr, "glimmerkit: the settings given on the command line could not be kept: %s\n",
                 why.c_str());
  // A saver runs for hours: the large blocks of its start (the document's bytes, pictures decoded on
  // their way into textures) go back to the system when they are freed instead of staying in the heap.
  gk::memory::KeepHeapSmall();
  // The settings run ends on SIGTERM and SIGINT as on Cancel. Its handlers go in before the saver
  // starts SDL, which then leaves these signals alone.
  if (parsed.commandLine.runMode == gk::RunMode::Config) gk::EndDialogsOnStopSignals();
  int exitCode = 0;
  {
    gk::CZozizScreensaver saver;
    saver.GuardAgainstStalls();
    saver.Start(parsed.commandLine);
    exitCode = saver.Perform();
  }
  return exitCode;
}
