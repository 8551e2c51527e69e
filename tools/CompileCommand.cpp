// glimmerkit-tool compile
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Compile(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool compile: not available yet\n");
  return 1;
}

}  // namespace gk::tool
