#pragma once
// Reading a whole show document: the header string, the slideshow, then the resource table. Nothing
// may follow the resource table. A document that cannot be read throws DocumentError
// (D3DAPPERR_MEDIANOTFOUND) with the reason.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/QX_DocResManager.h"
#include "scene/QX_SlideShow_Light.h"

namespace gk {

struct SceneDocument {
  qx_string header;  // "VNT v 4.0.0" in the shows we carry; any text is accepted
  std::shared_ptr<QX_SlideShow_Light> slideshow;
  std::shared_ptr<QX_DocResManager> resources;
};

// Reads the document in `bytes` and makes its resource manager the current one.
SceneDocument LoadSceneDocument(std::span<const uint8_t> bytes);
// The running executable's own document ("DDS" 107).
SceneDocument LoadSceneDocument();

// The document's bytes: header string, slideshow record, resource table record.
std::vector<uint8_t> WriteSceneDocument(const SceneDocument& document);

}  // namespace gk
