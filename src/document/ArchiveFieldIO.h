#pragma once
// FieldIO over the archive: ArchiveReaderIO reads a class's fields with the archive's read operations,
// ArchiveWriterIO writes them with its write operations. Field names are not stored; the reader uses
// them only to say where a failure happened.
#include "document/FieldIO.h"
#include "document/FieldPath.h"
#include "document/QX_IOF_Virtual.h"

namespace gk {

class ArchiveReaderIO : public FieldIO {
 public:
  // What an empty stored string, or a blob or resource of size 0, does to its destination.
  enum class EmptyValues {
    KeepDefaults,  // the player: the object's default survives an empty stored value
    Replace,       // the tools: the destination becomes empty, so writing back gives the same bytes
  };

  explicit ArchiveReaderIO(QX_IOF_Virtual& ar, EmptyValues empty = EmptyValues::KeepDefaults)
      : ar_(ar), empty_(empty) {}

  bool Reading() const override { return true; }
  void Bool(const char* name, bool& v) override;
  void Byte(const char* name, uint8_t& v) override;
  void Int(const char* name, int32_t& v) override;
  void UInt(const char* name, uint32_t& v) override;
  void Dword(const char* name, uint32_t& v) override;
  void Float(const char* name, float& v) override;
  void Int64(const char* name, int64_t& v) override;
  void Point(const char* name, QX_Point& v) override;
  void String(const char* name, qx_string& v) override;
  void Blob(const char* name, QX_Blob& v) override;
  void Resource(const char* name, ResourceRecord& v) override;
  void BeginGroup(const char* name) override { path_.PushName(name); }
  void EndGroup() override { path_.Pop(); }
  void BeginRecord(const char* name, qx_string& className, uint32_t& version) override;
  void EndRecord() override { path_.Pop(); }
  uint32_t BeginList(const char* name, uint32_t count, size_t minItemBytes) override;
  void BeginItem(uint32_t index) override { path_.PushIndex(index); }
  void EndItem() override { path_.Pop(); }
  void EndList() override { path_.Pop(); }
  [[noreturn]] void Fail(const std::string& what) override;

  QX_IOF_Virtual& Archive() { return ar_; }

 private:
  // Runs one archive read; a DocumentError it raises gets the field's path added.
  template <class Read>
  void Guard(const char* name, Read&& read);
  // Reads a string, blob or resource, following the EmptyValues rule.
  template <class T, class Read>
  void ReadMaybeEmpty(const char* name, T& v, Read&& read);

  QX_IOF_Virtual& ar_;
  EmptyValues empty_;
  FieldPath path_;
};

class ArchiveWriterIO : public FieldIO {
 public:
  explicit ArchiveWriterIO(QX_IOF_Virtual& ar) : ar_(ar) {}

  bool Reading() const override { return false; }
  void Bool(const char*, bool& v) override { ar_.WriteBool(v); }
  void Byte(const char*, uint8_t& v) override { ar_.WriteByte(v); }
  void Int(const char*, int32_t& v) override { ar_.WriteInt(v); }
  void UInt(const char*, uint32_t& v) override { ar_.WriteUInt(v); }
  void Dword(const char*, uint32_t& v) override { ar_.WriteDword(v); }
  void Float(const char*, float& v) override { ar_.WriteFloat(v); }
  void Int64(const char*, int64_t& v) override { ar_.WriteInt64(v); }
  void Point(const char*, QX_Point& v) override { ar_.WritePoint(v); }
  void String(const char*, qx_string& v) override { ar_.WriteString(v); }
  void Blob(const char*, QX_Blob& v) override { ar_.WriteBlob(v); }
  void Resource(const char*, ResourceRecord& v) override { ar_.WriteResourceRecord(v); }
  void BeginGroup(const char* name) override { path_.PushName(name); }
  void EndGroup() override { path_.Pop(); }
  void BeginRecord(const char* name, qx_string& className, uint32_t& version) override;
  void EndRecord() override { path_.Pop(); }
  uint32_t BeginList(const char* name, uint32_t count, size_t minItemBytes) override;
  void BeginItem(uint32_t index) override { path_.PushIndex(index); }
  void EndItem() override { path_.Pop(); }
  void EndList() override { path_.Pop(); }
  [[noreturn]] void Fail(const std::string& what) override;

 private:
  QX_IOF_Virtual& ar_;
  FieldPath path_;
};

}  // namespace gk
