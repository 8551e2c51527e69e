/*
 * Writes the archive's typed values into the byte vector bytes_, little-endian and in the layout
 * the reader expects. Sized blocks carry a 4-byte length; strings carry a fixed three-byte marker,
 * a length of 1, 3 or 7 bytes, and then their UTF-16 units, low byte first. Sizes that do not fit
 * in 32 bits throw DocumentError instead of being cut short. Reading through this class throws.
 */
#include "document/QX_IOF_W.h"

#include <cstring>
#include <stdexcept>

#include "document/DocumentError.h"

namespace gk {

namespace {
void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

void AppendArchiveString(std::vector<uint8_t>& out, const qx_string& s) {
  if (s.size() > UINT32_MAX)
    throw DocumentError("a string of " + std::to_string(s.size()) + " units is too long");
  const uint8_t marker[] = {0xFF, 0xFE, 0xFF};
  out.insert(out.end(), marker, marker + 3);
  auto n = static_cast<uint32_t>(s.size());
  // Short lengths take one byte. Example: 300 units is 0x012C, which is written as 0xFF, 0x2C,
  // 0x01. 0xFF and 0xFFFF are left out of the shorter forms because they announce the next, longer
  // form.
  if (n < 0xFF) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0xFFFF) {
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
  } else {
    // One escape byte, then 0xFFFF in the 16-bit field, then the full 32-bit length.
    out.push_back(0xFF);
    out.push_back(0xFF);
    out.push_back(0xFF);
    AppendU32(out, n);
  }
  out.reserve(out.size() + 2 * s.size());
  for (char16_t unit : s) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
}

void QX_IOF_W::ReadNotSupported() {
  throw std::logic_error("QX_IOF_W is a writer and cannot read");
}

void QX_IOF_W::PutU32(uint32_t v) {
  AppendU32(bytes_, v);
}

void QX_IOF_W::PutBytes(const std::vector<uint8_t>& data) {
  if (data.size() > UINT32_MAX)
    throw DocumentError("a block of " + std::to_string(data.size()) + " bytes is too large");
  // A 4-byte length comes first, so an empty block is written as just four zero bytes.
  PutU32(static_cast<uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void QX_IOF_W::WriteResourceRecord(const ResourceRecord& v) {
  PutU32(static_cast<uint32_t>(v.id));
  AppendArchiveString(bytes_, v.module);
  PutBytes(v.data);
  AppendArchiveString(bytes_, v.path);
}

void QX_IOF_W::WriteBlob(const QX_Blob& v) {
  PutBytes(v.data);
  AppendArchiveString(bytes_, v.name);
}

void QX_IOF_W::WriteString(const qx_string& v) {
  AppendArchiveString(bytes_, v);
}

void QX_IOF_W::WriteInt64(const int64_t& v) {
  auto u = static_cast<uint64_t>(v);
  // Least significant byte first, matching ReadInt64.
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void QX_IOF_W::WriteFloat(const float& v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(bits);
}

void QX_IOF_W::WritePoint(const QX_Point& v) {
  PutU32(static_cast<uint32_t>(v.x));
  PutU32(static_cast<uint32_t>(v.y));
}

void QX_IOF_W::WriteDword(const uint32_t& v) {
  PutU32(v);
}
void QX_IOF_W::WriteUInt(const uint32_t& v) {
  PutU32(v);
}
void QX_IOF_W::WriteByte(const uint8_t& v) {
  bytes_.push_back(v);
}
void QX_IOF_W::WriteBool(const bool& v) {
  // A bool is one byte, 0 or 1; the reader takes any non-zero byte as true.
  bytes_.push_back(v ? 1 : 0);
}
void QX_IOF_W::WriteInt(const int32_t& v) {
  PutU32(static_cast<uint32_t>(v));
}

}  // namespace gk
