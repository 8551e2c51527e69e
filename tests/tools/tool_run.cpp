/*
 * Runs the tool through the shell with popen and returns its exit code and output. Standard output
 * is read from the pipe. Standard error goes to a file named from the process id and a per-process
 * counter, which is read after the tool exits and then deleted.
 */
#include "tools/tool_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gk::test {

namespace fs = std::filesystem;

ToolResult RunTool(const std::string& args, const std::string& env) {
  static std::atomic<int> counter{0};
  const fs::path errFile =
      fs::path(GK_TEST_OUTPUT) / "tool_runs" /
      ("stderr_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".txt");
  fs::create_directories(errFile.parent_path());
  const std::string command = env + " " + std::string(GK_TOOL_PATH) + " " + args + " 2>" + errFile.string();
  ToolResult run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) run.out.append(buf.data(), n);
  const int status = pclose(p);
  // pclose returns a wait status; a run ended by a signal reports -1 instead of an exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  err.close();
  fs::remove(errFile);
  return run;
}

}  // namespace gk::test
