/*
 * Reads archive values from either a block of memory or an input stream, checking every read
 * against the bytes left and reporting failures with the document offset. The memory path moves a
 * raw pointer, while the stream path reads through the stream and counts down a remaining size
 * only when the constructor could measure it. ReadArchiveString builds on Read, ReadBytes and Skip
 * to decode a length-prefixed UTF-16LE string. The two free functions wrap it for memory and for
 * streams.
 */
#include "document/ResourceBuffer.h"

#include <algorithm>
#include <cstring>

#include "document/DocumentError.h"

namespace gk {

namespace {
// A stream of unknown length is read in pieces of this size, so that a hostile length allocates no
// more than the bytes that really arrive (plus one piece).
constexpr size_t kStreamPiece = size_t{1} << 20;
}  // namespace

// A null `data` leaves both pointers null, so the buffer then behaves like the default one:
// Remaining is 0 and every read fails.
ResourceBuffer::ResourceBuffer(const uint8_t* data, size_t size, size_t baseOffset)
    : pos_(data), end_(data ? data + size : nullptr), offset_(baseOffset) {}

ResourceBuffer::ResourceBuffer(std::istream& stream, size_t baseOffset)
    : stream_(&stream), offset_(baseOffset) {
  // The remaining size is measured by seeking to the end and back; it is known only when every
  // step succeeds and the end is not before the start.
  std::istream::pos_type here = stream.tellg();
  if (here != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
    std::istream::pos_type end = stream.tellg();
    stream.seekg(here);
    if (end != std::istream::pos_type(-1) && end >= here && stream) {
      streamLeft_ = static_cast<size_t>(end - here);
      streamLeftKnown_ = true;
    }
  }
  // A stream that cannot seek may have set its fail bit during the probe, so the flags are cleared
  // before any real read.
  if (!streamLeftKnown_) stream.clear();
}

size_t ResourceBuffer::Remaining() const {
  if (pos_) return static_cast<size_t>(end_ - pos_);
  // SIZE_MAX makes Need accept any length for an unmeasured stream; a short stream is then caught
  // in Read by checking gcount.
  if (stream_) return streamLeftKnown_ ? streamLeft_ : SIZE_MAX;
  return 0;
}

void ResourceBuffer::Fail(const std::string& what) const {
  throw DocumentError("offset " + std::to_string(offset_) + ": " + what);
}

void ResourceBuffer::Need(size_t n, const char* what) const {
  size_t left = Remaining();
  if (n > left) {
    // A buffer with neither memory nor stream gets its own message instead of a byte count.
    if (!pos_ && !stream_) Fail(std::string(what) + ": there is no data to read");
    Fail(std::string(what) + " (" + std::to_string(n) + " bytes) runs past the end, " + std::to_string(left) +
         " bytes left");
  }
}

void ResourceBuffer::Read(void* dst, size_t n, const char* what) {
  Need(n, what);
  if (pos_) {
    std::memcpy(dst, pos_, n);
    pos_ += n;
  } else {
    stream_->read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
    if (static_cast<size_t>(stream_->gcount()) != n)
      Fail(std::string(what) + " (" + std::to_string(n) + " bytes) runs past the end of the stream");
    // The count is lowered only when known, so an unmeasured stream stays at SIZE_MAX.
    if (streamLeftKnown_) streamLeft_ -= n;
  }
  offset_ += n;
}

// Need runs first in both paths, so a length larger than what is left fails before `out` is
// touched or memory is allocated.
void ResourceBuffer::ReadBytes(std::vector<uint8_t>& out, size_t n, const char* what) {
  Need(n, what);
  if (pos_) {
    out.assign(pos_, pos_ + n);
    pos_ += n;
    // The memory path moves the offset itself, while the stream path gets it through each Read
    // call.
    offset_ += n;
    return;
  }
  std::vector<uint8_t> bytes;
  while (bytes.size() < n) {
    size_t piece = std::min(n - bytes.size(), kStreamPiece);
    size_t at = bytes.size();
    bytes.resize(at + piece);
    Read(bytes.data() + at, piece, what);
  }
  out = std::move(bytes);
}

void ResourceBuffer::Skip(size_t n, const char* what) {
  Need(n, what);
  if (pos_) {
    pos_ += n;
    offset_ += n;
    return;
  }
  // Stream bytes are skipped by reading into a fixed 256-byte scratch array, so skipping any
  // length needs no allocation.
  uint8_t scratch[256];
  while (n > 0) {
    size_t piece = std::min(n, sizeof scratch);
    Read(scratch, piece, what);
    n -= piece;
  }
}

// The length byte 0xFF means a 16-bit length follows, and a 16-bit 0xFFFF means a 32-bit length
// follows; for example, 300 units are stored as FF 2C 01.
void ReadArchiveString(ResourceBuffer& buffer, qx_string& dst) {
  buffer.Skip(3, "string marker");
  uint8_t shortLength = 0;
  buffer.Read(&shortLength, 1, "string length");
  uint32_t n = shortLength;
  if (shortLength == 0xFF) {
    uint8_t b[2];
    buffer.Read(b, 2, "string length");
    n = b[0] | (b[1] << 8);
    if (n == 0xFFFF) {
      uint8_t w[4];
      buffer.Read(w, 4, "string length");
      n = w[0] | (w[1] << 8) | (w[2] << 16) | (static_cast<uint32_t>(w[3]) << 24);
    }
  }
  if (n == 0) return;  // the destination keeps what it had
  // The size is computed in 64 bits, so even a 32-bit length of 0xFFFFFFFF doubles without
  // wrapping.
  uint64_t bytes = uint64_t{n} * 2;
  if (bytes > buffer.Remaining())
    buffer.Fail("string length " + std::to_string(n) + " (" + std::to_string(bytes) + " bytes) exceeds the " +
                std::to_string(buffer.Remaining()) + " bytes left");
  std::vector<uint8_t> copied;
  // The pointer is taken before Skip moves past the units, so in memory it still points at the
  // first character; the caller's memory must stay alive until decoding ends.
  const uint8_t* raw = buffer.Position();  // in memory the units are decoded in place
  if (raw) {
    buffer.Skip(static_cast<size_t>(bytes), "string characters");
  } else {
    buffer.ReadBytes(copied, static_cast<size_t>(bytes), "string characters");
    raw = copied.data();
  }
  size_t units = 0;
  while (units < n && (raw[2 * units] | raw[2 * units + 1]) != 0) ++units;  // a stored U+0000 ends the value
  qx_string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  dst = std::move(text);
}

size_t ReadStringFromMemory(const uint8_t* data, size_t size, qx_string& dst) {
  ResourceBuffer buffer(data, size);
  ReadArchiveString(buffer, dst);
  // Offset starts at 0 here, so it equals the bytes consumed: the string "Hi" takes 3 + 1 + 4 = 8.
  return buffer.Offset();
}

void ReadStringFromStream(std::istream& stream, qx_string& dst) {
  std::istream::pos_type here = stream.tellg();
  // The stream position is used as the base offset, so errors count from the start of the stream;
  // if the position cannot be told, the base is 0 and the flags are cleared.
  size_t base = here == std::istream::pos_type(-1) ? 0 : static_cast<size_t>(here);
  if (here == std::istream::pos_type(-1)) stream.clear();
  ResourceBuffer buffer(stream, base);
  ReadArchiveString(buffer, dst);
}

}  // namespace gk
