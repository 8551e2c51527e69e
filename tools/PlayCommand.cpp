// glimmerkit-tool play
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Play(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool play: not available yet\n");
  return 1;
}

}  // namespace gk::tool
