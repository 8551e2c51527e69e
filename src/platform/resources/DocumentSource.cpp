/*
 * Finds a show document's bytes from a path, a file kept open, bytes in memory, or the running
 * executable. Every source is tried in the same order: a PE file ("MZ") gives its resource, a file
 * ending in the payload magic gives its payload entry, an ELF file without a payload is refused,
 * and anything else is the document itself. For a file on disk, ReadDocument reads only the first
 * bytes and the trailer before deciding. A packed saver's player is then never loaded, and sizes
 * are checked against kMaxDocumentBytes before the large read. Every failure names the file or
 * source it came from.
 */
#include "platform/resources/DocumentSource.h"

#include <cstring>
#include <utility>

#include "platform/resources/Payload.h"
#include "platform/resources/PeResources.h"

namespace gk::resources {

namespace {

std::string Missing(const std::string& name) {
  return "no \"DDS\" resource 107 in " + name;
}

// Refuses an empty document whatever its origin, so callers can assume at least one byte.
Result<DocumentSource> NonEmpty(Bytes bytes, DocumentOrigin origin, const std::string& name) {
  if (bytes.empty()) return Failure{"resource \"DDS\" 107 in " + name + " is empty"};
  return DocumentSource{std::move(bytes), origin};
}

// Reads up to the first 8 bytes, low byte first; a shorter span gives the value of the bytes
// present, e.g. {0x00, 0x00, 0x10} gives 0x100000 (1 MiB).
uint64_t LittleEndian64(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8 && i < bytes.size(); ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

// Rounds up to whole mebibytes: 1 byte gives "1 MB", kMaxDocumentBytes gives "1024 MB", 0 gives "0
// MB".
std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

Failure TooLarge(const std::string& path, uint64_t size) {
  return Failure{path + " is too large for a show: " + Megabytes(size) + " (at most " +
                 Megabytes(kMaxDocumentBytes) + ")"};
}

bool IsElf(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::memcmp(head.data(),
                                         "\x7f"
                                         "ELF",
                                         4) == 0;
}

}  // namespace

// The final return covers a value outside the four enumerators.
std::string_view DescribeOrigin(DocumentOrigin origin) {
  switch (origin) {
    case DocumentOrigin::DocumentFile:
      return "a show document";
    case DocumentOrigin::PackedExecutable:
      return "a packed saver";
    case DocumentOrigin::WindowsExecutable:
      return "a Windows executable";
    case DocumentOrigin::BuiltIn:
      return "the built-in show";
  }
  return "a show document";
}

// The PE test comes first, so a file starting with "MZ" is read as PE even if it also ends in the
// payload magic.
Result<DocumentSource> ReadDocumentFromMemory(Bytes file, const std::string& name) {
  if (PeResources::LooksLikePe(file)) {
    auto pe = PeResources::FromBytes(std::move(file));
    if (!pe) return Failure{name + " is not a usable Windows executable: " + pe.Error()};
    auto document = pe->Find(kDocumentType, kDocumentId);
    if (!document) {
      // A PE without a resource directory gets its own wording; otherwise the finder's reason
      // (absent type or id, or a damaged tree) is kept.
      if (!pe->HasResources()) return Failure{Missing(name) + " (it has no resources)"};
      return Failure{document.Error() + " in " + name};
    }
    return NonEmpty(std::move(*document), DocumentOrigin::WindowsExecutable, name);
  }
  // HasMagic over the whole file looks only at its last 8 bytes.
  if (Payload::HasMagic(file)) {
    auto payload = Payload::FromMemory(file);
    if (!payload) return Failure{name + ": " + payload.Error()};
    const auto* entry = payload->Find(kDocumentType, kDocumentId);
    if (!entry) return Failure{Missing(name)};
    // `entry` points into the payload, so its bytes are copied into the result here.
    return NonEmpty(entry->data, DocumentOrigin::PackedExecutable, name);
  }
  // Our player without a payload is an executable, not a document.
  if (IsElf(file)) return Failure{Missing(name) + " (an executable without a show)"};
  if (file.empty()) return Failure{name + " is empty"};
  return DocumentSource{std::move(file), DocumentOrigin::DocumentFile};
}

Result<DocumentSource> ReadDocument(const std::string& path) {
  auto file = KeptFile::Open(path);
  if (!file) return Failure{file.Error()};
  return ReadDocument(*file);
}

Result<DocumentSource> ReadDocument(const KeptFile& file) {
  const std::string& path = file.Path();
  // A packed saver is mostly player: read only its payload.
  auto head = file.ReadSlice(0, 2);
  if (!head) return Failure{head.Error()};
  uint64_t size = head->fileSize;
  // PE files skip the trailer read, and a file shorter than a trailer cannot carry a payload.
  if (!PeResources::LooksLikePe(head->bytes) && size >= Payload::kTrailerSize) {
    auto tail = file.ReadSlice(size - Payload::kTrailerSize, Payload::kTrailerSize);
    if (!tail) return Failure{tail.Error()};
    if (Payload::HasMagic(tail->bytes)) {
      // The payload's size leads its trailer; a claim beyond the file is the payload reader's to report.
      const uint64_t payloadSize = LittleEndian64(tail->bytes);
      // A payload that fits the file but exceeds the limit is refused before it is read; e.g. a
      // 1.5 GiB payload in a 2 GiB file gives TooLarge.
      if (payloadSize <= size && payloadSize > kMaxDocumentBytes) return TooLarge(path, payloadSize);
      // The KeptFile overload reads only the payload and its trailer, never the player in front.
      auto payload = Payload::FromFile(file);
      if (!payload) return Failure{payload.Error()};
      const auto* entry = payload->Find(kDocumentType, kDocumentId);
      if (!entry) return Failure{Missing(path)};
      return NonEmpty(entry->data, DocumentOrigin::PackedExecutable, path);
    }
  }
  // Anything that is not a packed saver is limited by its whole size.
  if (size > kMaxDocumentBytes) return TooLarge(path, size);
  // A file that grew since is still read no further than the limit.
  auto whole = file.ReadSlice(0, kMaxDocumentBytes + 1);
  if (!whole) return Failure{whole.Error()};
  if (whole->bytes.size() > kMaxDocumentBytes) return TooLarge(path, whole->fileSize);
  return ReadDocumentFromMemory(std::move(whole->bytes), path);
}

// An existing payload without the document falls through to the built-in show. A payload that
// failed to load returns its error instead. With neither a payload nor an error, the built-in show
// is tried directly.
Result<DocumentSource> ReadExecutableDocument(ResourceLocator& locator) {
  if (locator.ExecutablePayload()) {
    if (auto bytes = locator.TakeExecutableResource(kDocumentType, kDocumentId))
      return NonEmpty(std::move(*bytes), DocumentOrigin::PackedExecutable, "the running executable");
  } else if (auto error = locator.ExecutablePayloadError(); !error.empty()) {
    return Failure{error};
  }
  if (auto builtIn = FindBuiltin(locator.Builtins(), "", kDocumentType, kDocumentId))
    return NonEmpty(std::move(*builtIn), DocumentOrigin::BuiltIn, "the built-in resources");
  return Failure{Missing("the running executable")};
}

}  // namespace gk::resources
