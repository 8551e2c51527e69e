/*
 * Reads and writes a document as one header string, then one archive holding the slideshow record
 * and the resource record, in that order. Write mirrors Load, and any bytes left after the
 * resource record are carried through so a document keeps every byte it had.
 */
#include "scene/SceneDocument.h"

#include <string>

#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "document/ResourceBuffer.h"

namespace gk {

SceneDocument LoadSceneDocument(std::span<const uint8_t> bytes) {
  if (bytes.empty()) throw DocumentError("the document is empty");
  SceneDocument doc;
  const size_t consumed = ReadStringFromMemory(bytes.data(), bytes.size(), doc.header);
  // Given the header's length as its start, so archive.Offset() below counts from the document's
  // first byte.
  ResourceBuffer buffer(bytes.data() + consumed, bytes.size() - consumed, consumed);
  ArchiveReader archive(buffer);
  ArchiveReaderIO io(archive);

  auto slideshow = std::make_shared<QX_SlideShow_Light>();
  TransferItem(io, "slideshow", *slideshow);
  auto manager = std::make_shared<QX_DocResManager>();
  TransferItem(io, "resources", *manager);
  if (archive.Remaining() != 0) {
    doc.trailingOffset = archive.Offset();
    // The first unread byte, found from the end: with 1000 bytes and 40 remaining, trailing holds
    // bytes 960 to 999.
    const size_t start = bytes.size() - archive.Remaining();
    doc.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  }
  doc.slideshow = std::move(slideshow);
  doc.resources = std::move(manager);
  return doc;
}

std::vector<uint8_t> WriteSceneDocument(const SceneDocument& document) {
  std::vector<uint8_t> out;
  AppendArchiveString(out, document.header);
  QX_IOF_W writer;
  ArchiveWriterIO io(writer);
  // A null slideshow or resource manager is left out, not written empty.
  if (document.slideshow) TransferItem(io, "slideshow", *document.slideshow);
  if (document.resources) TransferItem(io, "resources", *document.resources);
  const auto& body = writer.Bytes();
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), document.trailing.begin(), document.trailing.end());
  return out;
}

}  // namespace gk
