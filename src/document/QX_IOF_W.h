#pragma once
// The archive writer: appends typed values to a growing byte buffer in the layout the reader takes.
// Strings use the shortest length form.
#include <vector>

#include "document/QX_IOF_Virtual.h"

namespace gk {

class QX_IOF_W : public QX_IOF_Virtual {
 public:
  void WriteResourceRecord(const ResourceRecord& v) override;
  void WriteBlob(const QX_Blob& v) override;
  void WriteString(const qx_string& v) override;
  void WriteInt64(const int64_t& v) override;
  void WriteFloat(const float& v) override;
  void WritePoint(const QX_Point& v) override;
  void WriteDword(const uint32_t& v) override;
  void WriteUInt(const uint32_t& v) override;
  void WriteByte(const uint8_t& v) override;
  void WriteBool(const bool& v) override;
  void WriteInt(const int32_t& v) override;

  // A writer cannot be read from.
  void ReadResourceRecord(ResourceRecord&) override { ReadNotSupported(); }
  void ReadBlob(QX_Blob&) override { ReadNotSupported(); }
  void ReadString(qx_string&) override { ReadNotSupported(); }
  void ReadInt64(int64_t&) override { ReadNotSupported(); }
  void ReadFloat(float&) override { ReadNotSupported(); }
  void ReadPoint(QX_Point&) override { ReadNotSupported(); }
  void ReadDword(uint32_t&) override { ReadNotSupported(); }
  void ReadUInt(uint32_t&) override { ReadNotSupported(); }
  void ReadByte(uint8_t&) override { ReadNotSupported(); }
  void ReadBool(bool&) override { ReadNotSupported(); }
  void ReadInt(int32_t&) override { ReadNotSupported(); }

  size_t Offset() const override { return bytes_.size(); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  [[noreturn]] static void ReadNotSupported();
  void PutU32(uint32_t v);
  void PutBytes(const std::vector<uint8_t>& data);

  std::vector<uint8_t> bytes_;
};

// Appends one archive string (marker, shortest length form, UTF-16LE units) to `out`.
void AppendArchiveString(std::vector<uint8_t>& out, const qx_string& s);

}  // namespace gk
