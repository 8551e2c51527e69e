// glimmerkit-tool extract
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Extract(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool extract: not available yet\n");
  return 1;
}

}  // namespace gk::tool
