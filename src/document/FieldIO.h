#pragma once
// FieldIO: one pass over a class's stored fields that serves reading and writing the archive and the
// JSON form alike. A class describes its record once, in TransferBody, and every direction follows
// the same order, so a reader can never drift from its writer.
//
//   void QX_Foo::TransferBody(FieldIO& io, uint32_t version) {
//     TransferRecord(io, "base", u"QX_ViewObjCtrl", viewObjCtrlVersion,
//                    [&](uint32_t v) { QX_ViewObjCtrl::TransferBody(io, v); });
//     io.UInt("Count", count);
//     if (version > 2) io.Float("Size", size);
//   }
//
// Reading replaces the referenced values; writing stores them. Names are the JSON names of the fields
// (the names the class's settings have); the archive ignores them.
#include <memory>
#include <string>
#include <vector>

#include "document/ArchiveTypes.h"

namespace gk {

class FieldIO {
 public:
  virtual ~FieldIO() = default;
  virtual bool Reading() const = 0;

  virtual void Bool(const char* name, bool& v) = 0;
  virtual void Byte(const char* name, uint8_t& v) = 0;
  virtual void Int(const char* name, int32_t& v) = 0;
  virtual void UInt(const char* name, uint32_t& v) = 0;
  virtual void Dword(const char* name, uint32_t& v) = 0;  // colour words and other raw 32-bit words
  virtual void Float(const char* name, float& v) = 0;
  virtual void Int64(const char* name, int64_t& v) = 0;
  virtual void Point(const char* name, QX_Point& v) = 0;
  // Reading an empty stored string leaves v as it was.
  virtual void String(const char* name, qx_string& v) = 0;
  virtual void Blob(const char* name, QX_Blob& v) = 0;
  virtual void Resource(const char* name, ResourceRecord& v) = 0;

  // Several values under one name (a rectangle, a file link). No bytes of their own in the archive.
  virtual void BeginGroup(const char* name) = 0;
  virtual void EndGroup() = 0;

  // A class record: the class header (name, version) then its body up to EndRecord. Reading fills
  // className and version from the header; writing stores them.
  virtual void BeginRecord(const char* name, qx_string& className, uint32_t& version) = 0;
  virtual void EndRecord() = 0;

  // A counted list: uint32 count, then the items. Reading returns the stored count after checking
  // that count × minItemBytes fits in what is left (nothing is sized by an unchecked count); writing
  // stores `count` and returns it. Inside an item, a value named "item" (kItemName) is the item
  // itself (a list of floats, of records); an item of several values names each one.
  virtual uint32_t BeginList(const char* name, uint32_t count, size_t minItemBytes) = 0;
  virtual void BeginItem(uint32_t index) = 0;
  virtual void EndItem() = 0;
  virtual void EndList() = 0;

  // Ends the whole read or write with a DocumentError that names where it happened (byte offset or
  // JSON path) and `what`.
  [[noreturn]] virtual void Fail(const std::string& what) = 0;
};

// An embedded record (a base class's record or an owned object's) whose class is fixed.
// The record's version is kept by the caller so that it is written back as it was read.
template <class Body>
void TransferRecord(FieldIO& io, const char* name, const char16_t* className, uint32_t& version,
                    Body&& body) {
  qx_string cls = className;
  io.BeginRecord(name, cls, version);
  body(version);
  io.EndRecord();
}

// A file link: string name, int64 stamp.
inline void TransferFileLink(FieldIO& io, const char* name, ResourceKey& key) {
  io.BeginGroup(name);
  io.String("name", key.name);
  io.Int64("stamp", key.stamp);
  io.EndGroup();
}

// A counted list of items of one kind; `item(io, element)` transfers one element.
template <class T, class Item>
void TransferList(FieldIO& io, const char* name, std::vector<T>& list, size_t minItemBytes, Item&& item) {
  uint32_t n = io.BeginList(name, static_cast<uint32_t>(list.size()), minItemBytes);
  // Reading grows the list item by item: a stream whose end is unknown cannot bound the count up
  // front, and an item that fails to read must not have cost memory for all the others.
  if (io.Reading()) list.clear();
  for (uint32_t i = 0; i < n; ++i) {
    io.BeginItem(i);
    if (io.Reading()) list.emplace_back();
    item(io, list[i]);
    io.EndItem();
  }
  io.EndList();
}

// Inside a list item, a value named kItemName is the item itself (a list of numbers, of records);
// values with other names make the item an object of named fields.
inline constexpr const char* kItemName = "item";

// Smallest archive sizes of common items, for BeginList bounds.
inline constexpr size_t kMinStringBytes = 4;
inline constexpr size_t kMinRecordBytes = kMinStringBytes + 4;  // class header

}  // namespace gk
