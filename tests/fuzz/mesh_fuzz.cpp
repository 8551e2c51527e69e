// Fuzz target: .x mesh data (text, binary and their compressed forms) through the importer as the mesh
// helper runs it, then the checks every scene passes before it is drawn.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/MeshXFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gk::MeshScene scene;
  std::string reason;
  if (!gk::ImportMeshSceneInProcess(data, size, scene, reason)) {
    // A refusal always says why, and leaves nothing half read.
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
