#pragma once
// The archive: typed values one after another, little-endian, with no framing. Every archived class
// reads and writes itself through these operations.
#include "document/ArchiveTypes.h"

namespace gk {

class QX_IOF_Virtual {
 public:
  virtual ~QX_IOF_Virtual() = default;

  // Writes have empty bodies here: a reader-only archive ignores them.
  virtual void WriteResourceRecord(const ResourceRecord&) {}
  virtual void WriteBlob(const QX_Blob&) {}
  virtual void WriteString(const qx_string&) {}
  virtual void WriteInt64(const int64_t&) {}
  virtual void WriteFloat(const float&) {}
  virtual void WritePoint(const QX_Point&) {}
  virtual void WriteDword(const uint32_t&) {}
  virtual void WriteUInt(const uint32_t&) {}
  virtual void WriteByte(const uint8_t&) {}
  virtual void WriteBool(const bool&) {}
  virtual void WriteInt(const int32_t&) {}

  virtual void ReadResourceRecord(ResourceRecord&) = 0;
  virtual void ReadBlob(QX_Blob&) = 0;
  // An empty stored string leaves the destination as it was.
  virtual void ReadString(qx_string&) = 0;
  virtual void ReadInt64(int64_t&) = 0;
  virtual void ReadFloat(float&) = 0;
  virtual void ReadPoint(QX_Point&) = 0;
  virtual void ReadDword(uint32_t&) = 0;
  virtual void ReadUInt(uint32_t&) = 0;
  virtual void ReadByte(uint8_t&) = 0;
  virtual void ReadBool(bool&) = 0;
  virtual void ReadInt(int32_t&) = 0;

  // Bytes left to read, for bounding counts before anything is allocated; SIZE_MAX when unknown.
  virtual size_t Remaining() const { return SIZE_MAX; }
  // Byte offset of the next read from the start of the document, for error reports.
  virtual size_t Offset() const { return 0; }
};

}  // namespace gk
