// The saver's run modes, as the command line selects them.
#pragma once

#include <cstdint>
#include <string_view>

namespace gk {

enum class RunMode : std::int32_t {
  Config = 0,       // configuration dialog
  Preview = 1,      // live show inside a window that a host gave us
  Saver = 2,        // full-screen show on every monitor
  Test = 3,         // show in an ordinary 600 x 400 window
  SetPassword = 4,  // password change: does nothing on this platform
  NoAction = 5,     // start-up, then nothing
  Prompt = 6,       // prompt dialog hook
};

constexpr std::string_view RunModeName(RunMode mode) {
  switch (mode) {
    case RunMode::Config:
      return "Config";
    case RunMode::Preview:
      return "Preview";
    case RunMode::Saver:
      return "Saver";
    case RunMode::Test:
      return "Test";
    case RunMode::SetPassword:
      return "SetPassword";
    case RunMode::NoAction:
      return "NoAction";
    case RunMode::Prompt:
      return "Prompt";
  }
  return "Unknown";
}

}  // namespace gk
