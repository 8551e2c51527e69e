#pragma once
// Small archived classes for the tests: a base record embedded after the derived class's own fields,
// every field type, a group, a list of floats and a polymorphic list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/DocumentError.h"
#include "document/FieldIO.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_Item.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk::test {

class TestShape : public QX_IOF_Item {};

class TestCircle : public TestShape {
 public:
  const char16_t* ClassName() const override { return u"TestCircle"; }
  void TransferBody(FieldIO& io, uint32_t) override { io.Float("Radius", radius); }
  float radius = 1.0f;
};

class TestLabel : public TestShape {
 public:
  TestLabel() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"TestLabel"; }
  void TransferBody(FieldIO& io, uint32_t version) override {
    io.String("Text", text);
    if (version > 1) io.UInt("Count", count);
  }
  qx_string text = u"Label";
  uint32_t count = 0;
};

class TestPart : public QX_IOF_Item {
 public:
  TestPart() { recordVersion = 2; }
  const char16_t* ClassName() const override { return u"TestPart"; }
  void TransferBody(FieldIO& io, uint32_t version) override {
    io.Int("Offset", offset);
    if (version > 1) io.Float("Scale", scale);
  }
  int32_t offset = 0;
  float scale = 1.0f;
};

class TestWidget : public TestPart {
 public:
  TestWidget() { recordVersion = 3; }
  const char16_t* ClassName() const override { return u"TestWidget"; }
  void TransferBody(FieldIO& io, uint32_t version) override {
    io.Bool("Visible", visible);
    io.Byte("Level", level);
    io.Int("Depth", depth);
    io.UInt("Count", count);
    io.Dword("Colour", colour);
    io.Float("Size", size);
    io.Int64("Stamp", stamp);
    io.Point("Centre", centre);
    io.String("Name", name);
    io.Blob("Mask", mask);
    io.Resource("Sound", sound);
    io.BeginGroup("Area");
    io.Int("left", left);
    io.Int("right", right);
    io.EndGroup();
    TransferFileLink(io, "Picture", picture);
    TransferList(io, "Times", times, 4, [](FieldIO& io, float& t) { io.Float(kItemName, t); });
    TransferRecord(io, "base", u"TestPart", partVersion, [&](uint32_t v) { TestPart::TransferBody(io, v); });
    if (version > 2) TransferPolymorphicList(io, "Children", children);
  }

  bool visible = true;
  uint8_t level = 0;
  int32_t depth = 0;
  uint32_t count = 0;
  uint32_t colour = 0x00FFFFFF;
  float size = 1.0f;
  int64_t stamp = 0;
  QX_Point centre;
  qx_string name = u"Widget";
  QX_Blob mask;
  ResourceRecord sound;
  int32_t left = 0, right = 0;
  ResourceKey picture;
  std::vector<float> times;
  uint32_t partVersion = 2;
  std::vector<std::unique_ptr<TestShape>> children;
};

// Two children of the widget: a circle of radius 2.5 and a label with the text and a count of 4.
inline void AddChildren(TestWidget& w, const qx_string& labelText = u"Hello") {
  auto circle = std::make_unique<TestCircle>();
  circle->radius = 2.5f;
  auto label = std::make_unique<TestLabel>();
  label->text = labelText;
  label->count = 4;
  w.children.push_back(std::move(circle));
  w.children.push_back(std::move(label));
}

// The complete record of `item` in archive bytes.
inline std::vector<uint8_t> WriteRecord(QX_IOF_Item& item) {
  QX_IOF_W w;
  item.WriteToArchive(w);
  return w.TakeBytes();
}

// Reads a complete record of class T, which must end at the last byte.
template <class T>
std::unique_ptr<T> ReadRecord(
    const std::vector<uint8_t>& bytes,
    ArchiveReaderIO::EmptyValues empty = ArchiveReaderIO::EmptyValues::KeepDefaults) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader, empty);
  auto item = std::make_unique<T>();
  TransferItem(io, "widget", *item);
  EXPECT_EQ(reader.Remaining(), 0u) << "the record did not end at the last byte";
  return item;
}

// Reads a complete record at a polymorphic position (class name, version, body), as an object list
// does, and checks that it ends at the last byte. Null when the stored class name is empty.
template <class Base>
std::unique_ptr<Base> ReadPolymorphicRecord(
    const std::vector<uint8_t>& bytes,
    ArchiveReaderIO::EmptyValues empty = ArchiveReaderIO::EmptyValues::KeepDefaults) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader, empty);
  std::unique_ptr<Base> item;
  TransferPolymorphic(io, "object", item);
  EXPECT_EQ(reader.Remaining(), 0u) << "the record did not end at the last byte";
  return item;
}

// The object's record (at a polymorphic position) -> the authoring JSON text -> a new object -> archive
// bytes; no bytes when nothing was read back.
template <class Base>
std::vector<uint8_t> ThroughJsonText(std::unique_ptr<Base>& object) {
  JsonWriterIO jsonOut;
  TransferPolymorphic(jsonOut, "object", object);
  const Json text = Json::parse(jsonOut.Result().dump(1));
  JsonReaderIO jsonIn(text);
  std::unique_ptr<Base> back;
  TransferPolymorphic(jsonIn, "object", back);
  jsonIn.Finish();
  return back ? WriteRecord(*back) : std::vector<uint8_t>{};
}

// A stored record of an object kind, as the authoring tool writes it, and what must hold of the object
// read from it.
template <class Base>
struct StoredRecordCase {
  std::string label;
  std::vector<uint8_t> bytes;
  std::function<void(Base&)> check;
};

// Each record read as an object list reads it (empty stored values kept empty) passes its check, and
// the object and a copy of it write the stored bytes again.
template <class Base>
void ExpectReadAndWrittenBackByteForByte(const std::vector<StoredRecordCase<Base>>& cases) {
  for (const StoredRecordCase<Base>& c : cases) {
    SCOPED_TRACE(c.label);
    auto object = ReadPolymorphicRecord<Base>(c.bytes, ArchiveReaderIO::EmptyValues::Replace);
    ASSERT_NE(object, nullptr);
    if (c.check) c.check(*object);
    EXPECT_EQ(WriteRecord(*object), c.bytes);
    EXPECT_EQ(WriteRecord(*object->Clone()), c.bytes) << "a copy writes the same record";
  }
}

// Each record, written in the authoring JSON form and read back into a new object of its class and
// version, writes the stored bytes again.
template <class Base>
void ExpectTextFormGivesBackTheSameBytes(const std::vector<StoredRecordCase<Base>>& cases) {
  for (const StoredRecordCase<Base>& c : cases) {
    SCOPED_TRACE(c.label);
    auto object = ReadPolymorphicRecord<Base>(c.bytes, ArchiveReaderIO::EmptyValues::Replace);
    ASSERT_NE(object, nullptr);
    JsonWriterIO writer;
    TransferItem(writer, "record", *object);
    auto factory = ClassRegistry<Base>::Instance().Find(object->ClassName());
    ASSERT_NE(factory, nullptr);
    auto copy = (*factory)();
    copy->recordVersion = object->recordVersion;
    JsonReaderIO reader(writer.Result());
    TransferItem(reader, "record", *copy);
    reader.Finish();
    EXPECT_EQ(WriteRecord(*copy), c.bytes);
  }
}

// Each record cut short (to a third, and by its last byte) fails the read with a document error.
template <class Base>
void ExpectCutRecordsFailToRead(const std::vector<StoredRecordCase<Base>>& cases) {
  for (const StoredRecordCase<Base>& c : cases) {
    SCOPED_TRACE(c.label);
    for (size_t cut : {c.bytes.size() / 3, c.bytes.size() - 1}) {
      std::vector<uint8_t> shortBytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_THROW(ReadPolymorphicRecord<Base>(shortBytes, ArchiveReaderIO::EmptyValues::Replace),
                   DocumentError);
    }
  }
}

}  // namespace gk::test
