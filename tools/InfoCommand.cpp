// glimmerkit-tool info
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Info(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool info: not available yet\n");
  return 1;
}

}  // namespace gk::tool
