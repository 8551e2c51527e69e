// glimmerkit: the screen saver. Plays the show embedded in its own executable.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/saver/CZozizScreensaver.h"

namespace {

const char kUsage[] =
    "usage: glimmerkit [/s | /t | /p WINDOW | /c [WINDOW] | /a | /r | /n]\n"
    "       glimmerkit -root | -window-id WINDOW\n"
    "\n"
    "  /s              full-screen show on every monitor; a key, a click or moving the mouse ends it\n"
    "  /t              the show in a 600 x 400 window, until the window is closed\n"
    "  /p WINDOW       the show inside X11 window WINDOW (a preview), until that window goes\n"
    "  /c [WINDOW]     settings (shows the reason when the saver cannot run here)\n"
    "  /a, /r, /n      password change, no action, prompt: nothing to do on this system\n"
    "  -window-id N    play inside X11 window N (xscreensaver and other hosts)\n"
    "  -root           play inside $XSCREENSAVER_WINDOW, or the root window\n"
    "  (no arguments, $XSCREENSAVER_WINDOW set: play inside that window)\n"
    "\n"
    "'-' works as well as '/'. WINDOW is decimal or 0x hexadecimal.\n"
    "\n"
    "Environment:\n"
    "  GLIMMERKIT_DOCUMENT=FILE   play the show in FILE (a document, a packed saver or a Windows .scr)\n"
    "                             instead of the show this program carries\n"
    "  XSCREENSAVER_WINDOW=N      the window a host gives the saver\n"
    "\n"
    "Settings are kept in $XDG_CONFIG_HOME/glimmerkit/settings.ini.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  for (std::string_view a : arguments) {
    if (a == "--help" || a == "-h" || a == "-help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  gk::CommandLineResult parsed = gk::ParseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "glimmerkit: %s\n", parsed.error.c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  int exitCode = 0;
  {
    gk::CZozizScreensaver saver;
    saver.Start(parsed.commandLine);
    exitCode = saver.Perform();
  }
  return exitCode;
}
