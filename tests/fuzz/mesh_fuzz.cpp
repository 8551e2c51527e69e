// Fuzz target: .x mesh data (text, binary and their compressed forms) the way the player reads it, the
// importer running in the mesh helper beside this program. Whatever the importer does with the data
// (refuse it, crash, exhaust its memory, hang), the player gets a scene that holds together or a reason.
// The importer library is not built with the sanitizers; the helper's limits are what protects us.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gfx/MeshXFile.h"

// The helper exits right after each import: what the importer leaves allocated on its refusals is not
// worth a report per input. (This program's own leak checking is set up before this runs.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gk::MeshImportHelperPath().empty()) __builtin_trap();  // every input would be refused untried
  gk::MeshScene scene;
  std::string reason;
  if (!gk::LoadMeshScene(data, size, scene, reason)) {
    if (reason.empty() || !scene.parts.empty() || !scene.animationSets.empty()) __builtin_trap();
    return 0;
  }
  // An accepted scene is whole: every triangle names a vertex of its part.
  for (const gk::MeshPart& part : scene.parts) {
    const size_t vertices = part.positions.size() / 3;
    if (part.positions.size() % 3 != 0 || part.triangles.size() % 3 != 0) __builtin_trap();
    for (uint32_t index : part.triangles)
      if (index >= vertices) __builtin_trap();
  }
  return 0;
}
