#pragma once
// The bytes an archive reader takes its values from: a block of memory (the document resource) or an
// input stream. The buffer knows where its bytes end: a read past the end fails the whole load with a
// DocumentError that names the byte offset and what was being read.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "document/ArchiveTypes.h"

namespace gk {

class ResourceBuffer {
 public:
  // No source: every read fails.
  ResourceBuffer() = default;
  // Memory that the buffer does not own and that must outlive it. `baseOffset` is the offset of
  // `data` within the document, so that error reports count from the document's first byte.
  ResourceBuffer(const uint8_t* data, size_t size, size_t baseOffset = 0);
  // A stream, read from its current position. A seekable stream tells how many bytes are left up
  // front; for one that is not, large values are read in pieces as the bytes arrive.
  explicit ResourceBuffer(std::istream& stream, size_t baseOffset = 0);

  // Copies n bytes into dst; `what` names the value for the error report ("uint32").
  void Read(void* dst, size_t n, const char* what);
  // Replaces `out` with the next n bytes. The length is checked against what is left before anything
  // is allocated.
  void ReadBytes(std::vector<uint8_t>& out, size_t n, const char* what);
  void Skip(size_t n, const char* what);

  // Bytes left; SIZE_MAX for a stream whose end is unknown.
  size_t Remaining() const;
  // Offset of the next read from the document's first byte.
  size_t Offset() const { return offset_; }
  // The next byte in memory (memory buffers only), for callers that read in place.
  const uint8_t* Position() const { return pos_; }

  // Throws DocumentError "offset N: what".
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void Need(size_t n, const char* what) const;

  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  std::istream* stream_ = nullptr;
  size_t streamLeft_ = 0;
  bool streamLeftKnown_ = false;
  size_t offset_ = 0;
};

// Reads one archive string (marker, length, UTF-16LE units) from the buffer. An empty stored string
// leaves `dst` as it was; a stored U+0000 ends the value, while the read still moves past all units.
void ReadArchiveString(ResourceBuffer& buffer, qx_string& dst);

// The same from memory: returns the number of bytes consumed (prefix plus two per unit). Fails with a
// DocumentError when the string does not fit in `size` bytes.
size_t ReadStringFromMemory(const uint8_t* data, size_t size, qx_string& dst);
// The same from a stream, from its current position.
void ReadStringFromStream(std::istream& stream, qx_string& dst);

}  // namespace gk
