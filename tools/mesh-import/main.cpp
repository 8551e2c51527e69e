// glimmerkit-mesh-import: reads one .x mesh for glimmerkit and glimmerkit-tool, which start it for each
// mesh so that a corrupt mesh can bring down only this helper, never the show.
#include <cstdio>
#include <cstring>

#include "platform/gfx/MeshXFile.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: glimmerkit-mesh-import < MESH.x\n"
                 "Reads .x mesh data on standard input and writes it, decoded, to standard output.\n"
                 "glimmerkit and glimmerkit-tool start it themselves; it is not meant to be run by hand.\n");
    return help ? 0 : 2;
  }
  return gk::RunMeshImportHelper();
}
