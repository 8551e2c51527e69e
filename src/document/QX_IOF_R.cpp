/*
 * Reads the archive's typed values from a ResourceBuffer, little-endian, in the order and layout
 * the writer produces. Each value goes through the buffer's bounded Read, and a sized block is
 * checked against the bytes left before it is read, so a corrupt length fails the load instead of
 * asking for a huge allocation.
 */
#include "document/QX_IOF_R.h"

#include <cstring>
#include <string>

namespace gk {

uint32_t QX_IOF_R<ResourceBuffer>::ReadU32(const char* what) {
  uint8_t b[4];
  buffer_->Read(b, 4, what);
  // The top byte is widened to uint32 before its shift so that a value of 128 or more does not
  // overflow a signed int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void QX_IOF_R<ResourceBuffer>::ReadSizedBytes(std::vector<uint8_t>& data, const char* what) {
  uint32_t size = ReadU32(what);
  if (size == 0) return;
  // Example: a size of 1000 with 10 bytes left fails, naming the value and both numbers.
  if (size > buffer_->Remaining())
    buffer_->Fail(std::string(what) + " " + std::to_string(size) + " exceeds the " +
                  std::to_string(buffer_->Remaining()) + " bytes left");
  buffer_->ReadBytes(data, size, what);
}

void QX_IOF_R<ResourceBuffer>::ReadResourceRecord(ResourceRecord& v) {
  v.id = static_cast<int32_t>(ReadU32("resource id"));
  ReadArchiveString(*buffer_, v.module);
  ReadSizedBytes(v.data, "resource size");
  ReadArchiveString(*buffer_, v.path);
}

void QX_IOF_R<ResourceBuffer>::ReadBlob(QX_Blob& v) {
  ReadSizedBytes(v.data, "blob size");
  ReadArchiveString(*buffer_, v.name);
}

void QX_IOF_R<ResourceBuffer>::ReadString(qx_string& v) {
  ReadArchiveString(*buffer_, v);
}

void QX_IOF_R<ResourceBuffer>::ReadInt64(int64_t& v) {
  uint8_t b[8];
  buffer_->Read(b, 8, "int64");
  uint64_t u = 0;
  // Walks from the last byte down, so b[0] ends up as the lowest byte.
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  v = static_cast<int64_t>(u);
}

void QX_IOF_R<ResourceBuffer>::ReadFloat(float& v) {
  uint32_t bits = ReadU32("float32");
  // The stored bits are copied unchanged into the float.
  std::memcpy(&v, &bits, 4);
}

void QX_IOF_R<ResourceBuffer>::ReadPoint(QX_Point& v) {
  v.x = static_cast<int32_t>(ReadU32("point x"));
  v.y = static_cast<int32_t>(ReadU32("point y"));
}

void QX_IOF_R<ResourceBuffer>::ReadDword(uint32_t& v) {
  v = ReadU32("uint32");
}
void QX_IOF_R<ResourceBuffer>::ReadUInt(uint32_t& v) {
  v = ReadU32("uint32");
}
void QX_IOF_R<ResourceBuffer>::ReadInt(int32_t& v) {
  v = static_cast<int32_t>(ReadU32("int32"));
}

void QX_IOF_R<ResourceBuffer>::ReadByte(uint8_t& v) {
  buffer_->Read(&v, 1, "byte");
}

void QX_IOF_R<ResourceBuffer>::ReadBool(bool& v) {
  uint8_t b = 0;
  buffer_->Read(&b, 1, "bool");
  v = b != 0;
}

}  // namespace gk
