#pragma once
// Small archived classes for the tests: a base record embedded after the derived class's own fields,
// every field type, a group, a list of floats and a polymorphic list.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/FieldIO.h"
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

// The complete record of `item` in archive bytes.
inline std::vector<uint8_t> WriteRecord(QX_IOF_Item& item) {
  QX_IOF_W w;
  item.WriteToArchive(w);
  return w.TakeBytes();
}

// Reads a complete record of class T, which must end at the last byte.
template <class T>
std::unique_ptr<T> ReadRecord(const std::vector<uint8_t>& bytes,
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

}  // namespace gk::test
