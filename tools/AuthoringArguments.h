#pragma once
// The command line of compile and dump: one input file and an optional "-o/--out FILE".
#include <optional>
#include <string>

namespace gk::tool {

struct InputAndOutput {
  std::string input, output;
};

// Reads `INPUT [-o OUTPUT]` in any order. Prints usage and help for --help (exit code 0) or usage
// after a wrong argument (exit code 2) and returns that code; returns std::nullopt when the arguments
// were read. `command` names the command in messages ("compile").
std::optional<int> ReadInputAndOutput(int argc, char** argv, const char* command, const char* usage,
                                      const char* help, InputAndOutput& out);

}  // namespace gk::tool
