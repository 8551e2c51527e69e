#pragma once
// Running glimmerkit-tool from a test: its exit code, standard output and standard error.
#include <string>

namespace gk::test {

struct ToolResult {
  int status = -1;  // exit code, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs glimmerkit-tool with `args` (already quoted for the shell), with `env` ("NAME=value ...") set for
// the run. Every run writes its standard error to a file of its own, so tests may run side by side.
ToolResult RunTool(const std::string& args, const std::string& env = "");

}  // namespace gk::test
