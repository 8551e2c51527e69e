// glimmerkit: the screen saver. Plays the show embedded in its own executable.
//
// For now it reads the command line and says which run mode it chose.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  gk::CommandLineResult parsed = gk::ParseCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "glimmerkit: %s\n", parsed.error.c_str());
    return 2;
  }
  const gk::CommandLine& commandLine = parsed.commandLine;
  std::string_view mode = gk::RunModeName(commandLine.runMode);
  if (commandLine.windowSource == gk::WindowSource::Root) {
    std::printf("glimmerkit: run mode %.*s, root window\n", static_cast<int>(mode.size()), mode.data());
  } else if (commandLine.parentWindow != 0) {
    std::printf("glimmerkit: run mode %.*s, window 0x%x\n", static_cast<int>(mode.size()), mode.data(),
                static_cast<unsigned>(commandLine.parentWindow));
  } else {
    std::printf("glimmerkit: run mode %.*s\n", static_cast<int>(mode.size()), mode.data());
  }
  return 0;
}
