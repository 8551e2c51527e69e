#pragma once
// The archive reader: reads the typed values of a document from a ResourceBuffer (memory or stream).
// It is bounded: a value that runs past the end of the bytes, or a string, blob or resource length
// larger than what is left, ends the load with a DocumentError naming the offset and the value.
#include "document/QX_IOF_Virtual.h"
#include "document/ResourceBuffer.h"

namespace gk {

template <class Buffer>
class QX_IOF_R;

template <>
class QX_IOF_R<ResourceBuffer> : public QX_IOF_Virtual {
 public:
  // The buffer is not owned and must outlive the reader.
  explicit QX_IOF_R(ResourceBuffer& buffer) : buffer_(&buffer) {}

  void ReadResourceRecord(ResourceRecord& v) override;
  void ReadBlob(QX_Blob& v) override;
  void ReadString(qx_string& v) override;
  void ReadInt64(int64_t& v) override;
  void ReadFloat(float& v) override;
  void ReadPoint(QX_Point& v) override;
  void ReadDword(uint32_t& v) override;
  void ReadUInt(uint32_t& v) override;
  void ReadByte(uint8_t& v) override;
  void ReadBool(bool& v) override;
  void ReadInt(int32_t& v) override;

  size_t Remaining() const override { return buffer_->Remaining(); }
  size_t Offset() const override { return buffer_->Offset(); }

  ResourceBuffer& Buffer() { return *buffer_; }

 private:
  uint32_t ReadU32(const char* what);
  // Reads a uint32 size and that many bytes; a size of 0 leaves `data` as it was.
  void ReadSizedBytes(std::vector<uint8_t>& data, const char* what);

  ResourceBuffer* buffer_;
};

using ArchiveReader = QX_IOF_R<ResourceBuffer>;

}  // namespace gk
