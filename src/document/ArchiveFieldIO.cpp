/*
 * Reads and writes a class's fields in stored order through the archive, keeping a FieldPath of
 * group, record, list and item names alongside. The reader wraps every archive read in Guard, so a
 * DocumentError raised inside gains where it happened. It also checks each list count against the
 * bytes left before returning it. The writer pushes the same path only so its Fail can name the
 * field. Begin and End calls must pair, since each End pops what its Begin pushed.
 */
#include "document/ArchiveFieldIO.h"

#include <algorithm>

#include "document/DocumentError.h"

namespace gk {

template <class Read>
void ArchiveReaderIO::Guard(const char* name, Read&& read) {
  try {
    read();
  } catch (const DocumentError& e) {
    std::string where = path_.ToString(name);
    // With no path to add, the original exception goes on unchanged, its type and code included.
    if (where.empty()) throw;
    throw DocumentError(std::string(e.what()) + " (reading " + where + ")", e.Code());
  }
}

void ArchiveReaderIO::Bool(const char* name, bool& v) {
  Guard(name, [&] { ar_.ReadBool(v); });
}
void ArchiveReaderIO::Byte(const char* name, uint8_t& v) {
  Guard(name, [&] { ar_.ReadByte(v); });
}
void ArchiveReaderIO::Int(const char* name, int32_t& v) {
  Guard(name, [&] { ar_.ReadInt(v); });
}
void ArchiveReaderIO::UInt(const char* name, uint32_t& v) {
  Guard(name, [&] { ar_.ReadUInt(v); });
}
void ArchiveReaderIO::Dword(const char* name, uint32_t& v) {
  Guard(name, [&] { ar_.ReadDword(v); });
}
void ArchiveReaderIO::Float(const char* name, float& v) {
  Guard(name, [&] { ar_.ReadFloat(v); });
}
void ArchiveReaderIO::Int64(const char* name, int64_t& v) {
  Guard(name, [&] { ar_.ReadInt64(v); });
}
void ArchiveReaderIO::Point(const char* name, QX_Point& v) {
  Guard(name, [&] { ar_.ReadPoint(v); });
}

template <class T, class Read>
void ArchiveReaderIO::ReadMaybeEmpty(const char* name, T& v, Read&& read) {
  Guard(name, [&] {
    if (empty_ == EmptyValues::KeepDefaults) {
      read(v);
    } else {
      // Reading into a value-initialised temporary makes an empty stored value leave v empty
      // rather than keep what it held before.
      T stored{};
      read(stored);
      v = std::move(stored);
    }
  });
}

void ArchiveReaderIO::String(const char* name, qx_string& v) {
  ReadMaybeEmpty(name, v, [&](qx_string& to) { ar_.ReadString(to); });
}
void ArchiveReaderIO::Blob(const char* name, QX_Blob& v) {
  ReadMaybeEmpty(name, v, [&](QX_Blob& to) { ar_.ReadBlob(to); });
}
void ArchiveReaderIO::Resource(const char* name, ResourceRecord& v) {
  ReadMaybeEmpty(name, v, [&](ResourceRecord& to) { ar_.ReadResourceRecord(to); });
}

void ArchiveReaderIO::BeginRecord(const char* name, qx_string& className, uint32_t& version) {
  // The record's name is pushed first so a failure reading its class or version names the record.
  path_.PushName(name);
  Guard("class", [&] {
    qx_string stored;  // an empty stored name reads as empty, never as the caller's guess
    ar_.ReadString(stored);
    className = std::move(stored);
  });
  Guard("version", [&] { ar_.ReadDword(version); });
}

uint32_t ArchiveReaderIO::BeginList(const char* name, uint32_t, size_t minItemBytes) {
  path_.PushName(name);
  uint32_t count = 0;
  Guard("count", [&] { ar_.ReadDword(count); });
  // Every item takes at least one byte, so no count can ask for more items than bytes are left.
  size_t perItem = std::max<size_t>(minItemBytes, 1);
  size_t left = ar_.Remaining();
  if (count > left / perItem)
    Fail("list count " + std::to_string(count) + " needs at least " +
         std::to_string(uint64_t{count} * perItem) + " bytes, " + std::to_string(left) + " left");
  return count;
}

void ArchiveReaderIO::Fail(const std::string& what) {
  std::string where = path_.ToString();
  throw DocumentError("offset " + std::to_string(ar_.Offset()) + ": " + what +
                      (where.empty() ? "" : " (reading " + where + ")"));
}

void ArchiveWriterIO::BeginRecord(const char* name, qx_string& className, uint32_t& version) {
  path_.PushName(name);
  ar_.WriteString(className);
  ar_.WriteDword(version);
}

// The count is written as given and returned, so the caller loops the same number of times whether
// reading or writing; the byte bound applies only when reading.
uint32_t ArchiveWriterIO::BeginList(const char* name, uint32_t count, size_t) {
  path_.PushName(name);
  ar_.WriteDword(count);
  return count;
}

void ArchiveWriterIO::Fail(const std::string& what) {
  std::string where = path_.ToString();
  throw DocumentError("writing " + (where.empty() ? std::string("the archive") : where) + ": " + what);
}

}  // namespace gk
