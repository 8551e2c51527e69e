// Fuzz target: the mesh helper's answer as the player decodes it. The helper runs the importer on
// hostile data, so its answer is not trusted either: cut short, with absurd counts or out-of-range
// indices, it gives a reason and no scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/MeshXFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gk::MeshScene scene;
  std::string reason;
  if (!gk::DecodeMeshImportReply(data, size, scene, reason)) {
    if (reason.empty() || !scene.parts.empty()) __builtin_trap();
    return 0;
  }
  for (const gk::MeshPart& part : scene.parts) {
    const size_t vertices = part.positions.size() / 3;
    for (uint32_t index : part.triangles)
      if (index >= vertices) __builtin_trap();
  }
  return 0;
}
