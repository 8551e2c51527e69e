// The saver's command line.
//
// Classic switches: "/s", "/p N", "/c N", "/t", "/a N", "/r", "/n", with '-' as well as '/' and either
// case; the number after /p, /c and /a is the window to draw into or to own dialogs (an X11 window id
// here). Only the first switch counts; anything may separate the letter from the number ("/p 1234",
// "/p:1234", "/P1234").
//
// Linux saver hosts are served too. These are recognised as whole words before the classic rules (so
// that "-root" does not read as "/r"):
//   -window-id N (or --window-id N)  draw into window N; a missing or bad N is an error;
//   -root (or --root)                 draw into the window named by $XSCREENSAVER_WINDOW when set, else
//                                     into the root window;
//   no arguments at all, with $XSCREENSAVER_WINDOW set: draw into that window.
// A bad $XSCREENSAVER_WINDOW is an error whenever it would be used. The host ends these runs by destroying
// the window or stopping the program, so they run as Preview does: one window, input does not end them.
//
// Settings a host's own dialog may pass (xscreensaver's settings for this saver), each kept in the
// player's settings before the run:
//   --picture-position stretch|fit|fill   how the slide picture fills the screen
//   --volume N                            music and sound volume in percent, 0 to 100
//   --mute, --no-mute                     silence the show, or not
// --help and --version are answered by the program without starting a run. Any other word starting with
// "--" is a usage error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/RunMode.h"
#include "scene/SceneLayout.h"

namespace gk {

// An X11 window id. 0 means none.
using WindowId = std::uint32_t;

// Where the window of a Preview run (or the owner of a dialog) came from.
enum class WindowSource {
  None,         // no window given
  Switch,       // the number after /p, /c or /a
  WindowIdArg,  // -window-id N
  Environment,  // $XSCREENSAVER_WINDOW
  Root,         // -root without $XSCREENSAVER_WINDOW: the root window of the default screen
};

struct CommandLine {
  RunMode runMode = RunMode::Config;
  WindowId parentWindow = 0;
  WindowSource windowSource = WindowSource::None;
  bool operator==(const CommandLine&) const = default;
};

// A window id written as decimal or as 0x hexadecimal, the whole text. X11 resource ids are at most 29
// bits; 0, a larger value, a sign or any other character gives nullopt.
std::optional<WindowId> ParseWindowId(std::string_view text);

// The classic rules over a whole command line whose first word is the program name (quoted when it holds
// spaces).
CommandLine ReadCommandLine(std::string_view commandLine);

// The classic rules over the text after the program name.
CommandLine ReadCommandLineArguments(std::string_view arguments);

// Values given on the command line for the player's settings; unset ones are left as they are.
struct SettingOverrides {
  std::optional<PicturePosition> picturePosition;
  std::optional<std::int32_t> volume;  // percent
  std::optional<bool> mute;
  std::optional<std::uint32_t> framesPerSecond;  // 0: the classic loop
  bool Any() const { return picturePosition || volume || mute || framesPerSecond; }
  bool operator==(const SettingOverrides&) const = default;
};

struct CommandLineResult {
  CommandLine commandLine;
  SettingOverrides overrides;
  std::string error;  // not empty: the command line (or environment) cannot be used
};

// The program's arguments (without the program name) and the value of $XSCREENSAVER_WINDOW (null when
// unset): the host options first, then the classic rules over the arguments joined by spaces.
CommandLineResult ParseCommandLine(std::span<const std::string_view> arguments,
                                   const char* xscreensaverWindow);

}  // namespace gk
