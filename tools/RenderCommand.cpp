// glimmerkit-tool render
#include <cstdio>

#include "Commands.h"

namespace gk::tool {

int Render(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit-tool render: not available yet\n");
  return 1;
}

}  // namespace gk::tool
