#pragma once
// Reading a whole show document: the header string, the slideshow, then the resource table. Bytes after
// a complete resource table (a newer authoring tool may append data) are kept aside and otherwise
// ignored. A document that cannot be read throws DocumentError (D3DAPPERR_MEDIANOTFOUND) with the reason.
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
  // What followed the resource table, and where it began (a byte offset in the document); written back
  // after the resource table so that a document keeps every byte it had.
  std::vector<uint8_t> trailing;
  size_t trailingOffset = 0;
};

// Reads the document in `bytes`. Its resource manager is current only where a show context names it.
SceneDocument LoadSceneDocument(std::span<const uint8_t> bytes);

// The document's bytes: header string, slideshow record, resource table record, trailing bytes.
std::vector<uint8_t> WriteSceneDocument(const SceneDocument& document);

}  // namespace gk
