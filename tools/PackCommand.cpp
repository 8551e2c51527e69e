// glimmerkit-tool pack
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Pack(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool pack: not available yet\n");
  return 1;
}

}  // namespace gk::tool
