// Fuzz target: whole show documents through the loader. A document either loads or fails with a
// DocumentError; anything else (a crash, another exception, a sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "document/DocumentError.h"
#include "scene/SceneDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    gk::SceneDocument doc = gk::LoadSceneDocument(std::span<const uint8_t>(data, size));
    // What was read must write back.
    (void)gk::WriteSceneDocument(doc);
  } catch (const gk::DocumentError&) {
  }
  return 0;
}
