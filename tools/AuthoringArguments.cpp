/*
 * Scans the arguments once, filling input and output, and returns an exit code as soon as it sees
 * help or a mistake.
 */
#include "AuthoringArguments.h"

#include <cstdio>

namespace gk::tool {

std::optional<int> ReadInputAndOutput(int argc, char** argv, const char* command, const char* usage,
                                      const char* help, InputAndOutput& out) {
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s%s", usage, help);
      return 0;
    }
    if (a == "-o" || a == "--out") {
      // A missing value after -o, or a second -o, is a usage error.
      if (i + 1 >= argc || !out.output.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
      }
      out.output = argv[++i];
    } else if (out.input.empty() && (a.empty() || a[0] != '-')) {
      out.input = a;
    } else {
      std::fprintf(stderr, "glimmerkit-tool %s: unexpected argument '%s'\n%s", command, a.c_str(), usage);
      return 2;
    }
  }
  if (out.input.empty()) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  return std::nullopt;
}

}  // namespace gk::tool
