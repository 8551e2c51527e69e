#pragma once
// Lays out a record value by value through the archive writer's primitives, for tests that check a
// class's stored bytes field by field.
#include <cstdint>
#include <vector>

#include "document/ArchiveTypes.h"
#include "document/QX_IOF_W.h"

namespace gk::test {

struct RecordLayout {
  RecordLayout& Str(const qx_string& s) { return w.WriteString(s), *this; }
  RecordLayout& U32(uint32_t v) { return w.WriteUInt(v), *this; }
  RecordLayout& I32(int32_t v) { return w.WriteInt(v), *this; }
  RecordLayout& I64(int64_t v) { return w.WriteInt64(v), *this; }
  RecordLayout& F32(float v) { return w.WriteFloat(v), *this; }
  RecordLayout& Bool(bool v) { return w.WriteBool(v), *this; }
  RecordLayout& Blob(const QX_Blob& b) { return w.WriteBlob(b), *this; }
  // A resource key: its name and 64-bit stamp.
  RecordLayout& Key(const qx_string& name, int64_t stamp) {
    return w.WriteString(name), w.WriteInt64(stamp), *this;
  }
  RecordLayout& Res(const ResourceRecord& r) { return w.WriteResourceRecord(r), *this; }
  // A class header: the class name and its version.
  RecordLayout& Header(const qx_string& cls, uint32_t version) { return Str(cls).U32(version); }
  // Three float32 coordinates.
  RecordLayout& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  std::vector<uint8_t> Bytes() const { return w.Bytes(); }
  QX_IOF_W w;
};

}  // namespace gk::test
