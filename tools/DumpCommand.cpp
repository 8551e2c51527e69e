// glimmerkit-tool dump
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Dump(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool dump: not available yet\n");
  return 1;
}

}  // namespace gk::tool
