// Records of every archived class, laid out field by field, read and written back byte for byte; and
// what the reader makes of old versions and of cut-off records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TestConstructors.h"
#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "document/RecordLayout.h"
#include "params/FontMediaParam.h"
#include "params/MediaGeometry.h"
#include "support/CurrentPictureSize.h"

namespace gk {
namespace {

using test::TestConstructor;
using test::TestPlaced;
using test::TestSprite;

using Layout = test::RecordLayout;

// Default field values make up the reference timeline record. fadeIn 150 and fadeOut 120 read back
// as 1.5 s and 1.2 s.
struct TimelineFields {
  int32_t mode = 1, timeMode = 2;
  uint32_t hiddenMin = 10, hiddenMax = 20, shownMin = 30, shownMax = 40, fadeIn = 150, fadeOut = 120;
  // Four floats per interval; the reading test shows the last of them is the fade-out start.
  std::vector<std::array<float, 4>> intervals = {{1, 5, 2, 4}, {6, 9, 7, 8}};
};

// Layout: a header with version 1, two signed modes, six unsigned durations, then an interval
// count taken from the vector and four floats per interval. An empty vector therefore writes a
// count of 0 and ends there.
void TimelineRecord(Layout& l, const TimelineFields& f = {}) {
  l.Header(u"QX_TimeLineControl", 1).I32(f.mode).I32(f.timeMode);
  l.U32(f.hiddenMin).U32(f.hiddenMax).U32(f.shownMin).U32(f.shownMax).U32(f.fadeIn).U32(f.fadeOut);
  l.U32(static_cast<uint32_t>(f.intervals.size()));
  for (const auto& i : f.intervals) l.F32(i[0]).F32(i[1]).F32(i[2]).F32(i[3]);
}

// A version-1 constructor record holds only the name; later versions append a nested timeline
// record.
void ConstructorRecord(Layout& l, uint32_t version, const qx_string& name = u"Ghost 1") {
  l.Header(u"QX_ABObj_Constructor", version).Str(name);
  if (version > 1) TimelineRecord(l);
}

// Six bounds ints (0 to 1920 and 0 to 1080), four floats, a bool, and from version 2 one more
// unsigned, which the SpeedPercent test reads as 1 (version 1 leaves 50). A nested constructor
// record follows.
void PlacedBody(Layout& l, uint32_t version, uint32_t constructorVersion = 2) {
  l.I32(0).I32(1920).I32(0).I32(1080).I32(0).I32(0);
  l.F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f).Bool(false);
  if (version > 1) l.U32(1);
  ConstructorRecord(l, constructorVersion);
}

// Version-1 sprites store textures as resource records; only the id and the module are filled in.
ResourceRecord ModuleRecord(int32_t id) {
  ResourceRecord r;
  r.id = id;
  r.module = u"common_res.dll";
  return r;
}

// The ghost of the shipped show at version 7; older versions drop the later fields. Before version 3
// SpeedPercent was stored by the sprite, and the placement record was of version 1.
void SpriteBody(Layout& l, uint32_t version) {
  // Sprite versions 1 and 2 carry a version-1 placement record; versions 3 to 7 carry version 2.
  uint32_t placedVersion = version < 3 ? 1 : 2;
  l.Header(u"QX_ViewObjCtrl", placedVersion);
  PlacedBody(l, placedVersion);
  // The 6 is the particle count checked by the ghost test.
  l.U32(6);
  if (version < 3) l.U32(75);  // SpeedPercent in its older place
  // 418 is the size scale, and transparency 50 yields opacity 127 as in the scaled-parameter
  // cases; then comes the white colour.
  l.U32(418).U32(50).I32(0).U32(0x00FFFFFF);
  l.F32(0.66f).F32(0.0f).F32(1.0f).F32(1.0f).F32(1.0f);
  if (version == 1) {
    // A count of 2 followed by three records: the reading test finds two in version1Records and
    // the third as version1SecondRecord.
    l.U32(2).Res(ModuleRecord(38)).Res(ModuleRecord(39)).Res(ModuleRecord(41));
  } else {
    // From version 2 on, textures are keys, and the second one is empty.
    l.Key(u"common_res.dll", 38).Key(u"", 0);
  }
  l.U32(1).F32(0.0f).U32(1).F32(0.0f).Bool(false);
  if (version == 1) {
    // Version 1 ends with a frame count of 2 and that many frame times.
    l.U32(2).F32(0.5f).F32(0.25f);
    return;
  }
  // Each version from 4 on appends fields after the common part; the I32(3) is what the ghost test
  // reads as textureSource. Version 7 is the full record.
  if (version > 3) l.I32(3);
  if (version > 4) l.I32(1).I32(0);
  if (version > 5) l.I32(1);
  if (version > 6) l.U32(100);
}

// make builds a fresh default item each time, so the cases share no state between tests.
struct RoundTripCase {
  std::string label;
  std::function<std::unique_ptr<QX_IOF_Item>()> make;
  std::vector<uint8_t> bytes;
};

// Reads a whole record with the tools' reader (empty values replace defaults) and checks that every
// byte was taken.
void ReadRecord(const std::vector<uint8_t>& bytes, QX_IOF_Item& item,
                ArchiveReaderIO::EmptyValues empty = ArchiveReaderIO::EmptyValues::Replace) {
  // Reads straight from the byte vector, so the bytes must outlive the reader.
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader, empty);
  TransferItem(io, "record", item);
  // A reader that stops early would otherwise pass unnoticed.
  EXPECT_EQ(buffer.Remaining(), 0u) << "the record was not read to its last byte";
}

std::vector<uint8_t> WriteRecord(QX_IOF_Item& item) {
  QX_IOF_W writer;
  item.WriteToArchive(writer);
  return writer.Bytes();
}

// Reports one failure with both sizes and the first differing offset. Written 10 bytes against
// stored 12 with all 10 equal gives at = 10, and the size mismatch still fails.
void ExpectSameBytes(const std::vector<uint8_t>& written, const std::vector<uint8_t>& stored) {
  size_t common = std::min(written.size(), stored.size());
  size_t at = 0;
  while (at < common && written[at] == stored[at]) ++at;
  if (at < common || written.size() != stored.size())
    ADD_FAILURE() << "written " << written.size() << " bytes, stored " << stored.size()
                  << ", first difference at " << at;
}

// Fifteen cases: two timelines, two constructor versions, four placed/constructor version pairs
// and seven sprite versions.
std::vector<RoundTripCase> Cases() {
  std::vector<RoundTripCase> cases;
  {
    Layout l;
    TimelineRecord(l);
    cases.push_back({"timeline", [] { return std::make_unique<QX_TimeLineControl>(); }, l.Bytes()});
  }
  {
    Layout l;
    // The designated initializer keeps every other field at its default.
    TimelineRecord(l, {.intervals = {}});
    cases.push_back(
        {"timeline without intervals", [] { return std::make_unique<QX_TimeLineControl>(); }, l.Bytes()});
  }
  for (uint32_t v : {1u, 2u}) {
    Layout l;
    ConstructorRecord(l, v);
    cases.push_back(
        {"constructor v" + std::to_string(v), [] { return std::make_unique<TestConstructor>(); }, l.Bytes()});
  }
  for (uint32_t v : {1u, 2u}) {
    for (uint32_t cv : {1u, 2u}) {
      Layout l;
      l.Header(u"QX_ViewObjCtrl", v);
      PlacedBody(l, v, cv);
      cases.push_back({"placed v" + std::to_string(v) + " constructor v" + std::to_string(cv),
                       [] { return std::make_unique<TestPlaced>(); }, l.Bytes()});
    }
  }
  for (uint32_t v = 1; v <= 7; ++v) {
    Layout l;
    l.Header(u"QX_BaseSpriteProp", v);
    SpriteBody(l, v);
    cases.push_back(
        {"sprite v" + std::to_string(v), [] { return std::make_unique<TestSprite>(); }, l.Bytes()});
  }
  return cases;
}

// Read, then write: the output must equal the input exactly.
TEST(RoundTrip, EveryRecordIsWrittenBackByteForByte) {
  for (const RoundTripCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    auto item = c.make();
    ReadRecord(c.bytes, *item);
    ExpectSameBytes(WriteRecord(*item), c.bytes);
  }
}

TEST(RoundTrip, CopiesWriteTheSameRecord) {
  for (const RoundTripCase& c : Cases()) {
    // A prefix test on the label. Timeline items are skipped because the static_cast below treats
    // each remaining item as a QX_ABObj_Constructor.
    if (c.label.rfind("timeline", 0) == 0) continue;
    SCOPED_TRACE(c.label);
    auto item = c.make();
    ReadRecord(c.bytes, *item);
    auto copy = static_cast<QX_ABObj_Constructor&>(*item).Clone();
    ExpectSameBytes(WriteRecord(*copy), c.bytes);
  }
}

// Bytes to item, item to text, text to a second item, and that item back to bytes, which must
// match the original.
TEST(RoundTrip, TheTextFormGivesBackTheSameBytes) {
  for (const RoundTripCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    auto item = c.make();
    ReadRecord(c.bytes, *item);
    JsonWriterIO writer;
    TransferItem(writer, "record", *item);
    auto again = c.make();
    JsonReaderIO reader(writer.Result());
    TransferItem(reader, "record", *again);
    reader.Finish();
    ExpectSameBytes(WriteRecord(*again), c.bytes);
  }
}

// Every proper prefix of each case, from empty up to one byte short, must throw DocumentError with
// a non-empty message.
TEST(RoundTrip, CutOffRecordsFailWithAReason) {
  for (const RoundTripCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    for (size_t length = 0; length < c.bytes.size(); ++length) {
      std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      auto item = c.make();
      ResourceBuffer buffer(cut.data(), cut.size());
      ArchiveReader reader(buffer);
      ArchiveReaderIO io(reader);
      try {
        TransferItem(io, "record", *item);
        ADD_FAILURE() << "a record cut to " << length << " bytes was accepted";
      } catch (const DocumentError& e) {
        EXPECT_NE(std::string(e.what()), "");
      }
    }
  }
}

TEST(RoundTrip, HugeIntervalCountIsRefusedBeforeAnythingIsAllocated) {
  Layout l;
  TimelineRecord(l, {.intervals = {}});
  auto bytes = l.Bytes();
  // With no intervals the count is the record's last four bytes; they are replaced by 0xFFFFFFFF,
  // about 4.29e9 intervals of 16 bytes each, against no remaining bytes.
  bytes.resize(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes.push_back(0xFF);
  QX_TimeLineControl timeline;
  EXPECT_THROW(ReadRecord(bytes, timeline), DocumentError);
}

TEST(Reading, TimelineSettingsAndSecondsFollow) {
  Layout l;
  TimelineRecord(l);
  QX_TimeLineControl timeline;
  ReadRecord(l.Bytes(), timeline);
  EXPECT_EQ(timeline.mode.value, 1);
  EXPECT_EQ(timeline.timeMode.value, 2);
  EXPECT_EQ(timeline.hiddenDuration.max.value, 20u);
  EXPECT_EQ(timeline.shownDuration.min.value, 30u);
  EXPECT_FLOAT_EQ(timeline.fadeInTime.Seconds(), 1.5f);
  EXPECT_FLOAT_EQ(timeline.fadeOutTime.Seconds(), 1.2f);
  ASSERT_EQ(timeline.intervals.size(), 2u);
  EXPECT_EQ(timeline.intervals[1].fadeOutStart, 8.0f);
}

// KeepDefaults leaves the timeline's mode at 0, so after MapTime the constructor stays at full
// opacity.
TEST(Reading, Version1ConstructorHasNoTimelineAndStaysVisible) {
  Layout l;
  ConstructorRecord(l, 1);
  TestConstructor constructor;
  ReadRecord(l.Bytes(), constructor, ArchiveReaderIO::EmptyValues::KeepDefaults);
  EXPECT_EQ(constructor.name, u"Ghost 1");
  EXPECT_EQ(constructor.recordVersion, 1u);
  EXPECT_EQ(constructor.Timeline().mode.value, 0);
  constructor.Timeline().MapTime(3.0f);
  EXPECT_EQ(constructor.Timeline().OpacityFactor(), 1.0f);
}

TEST(Reading, SpeedPercentComesFromWhereTheVersionKeepsIt) {
  struct Case {
    uint32_t placedVersion;
    uint32_t spriteVersion;
    uint32_t speedPercent;
  };
  // Placed v1 keeps 50, and placed v2 reads its own 1. Sprite v2 reads its own 75, while sprite v3
  // takes the 1 stored by its version-2 placement.
  const Case cases[] = {{1, 0, 50}, {2, 0, 1}, {2, 2, 75}, {2, 3, 1}};
  for (const Case& c : cases) {
    Layout l;
    std::unique_ptr<QX_ViewObjCtrl> object;
    if (c.spriteVersion == 0) {
      l.Header(u"QX_ViewObjCtrl", c.placedVersion);
      PlacedBody(l, c.placedVersion);
      object = std::make_unique<TestPlaced>();
    } else {
      l.Header(u"QX_BaseSpriteProp", c.spriteVersion);
      SpriteBody(l, c.spriteVersion);
      object = std::make_unique<TestSprite>();
    }
    ReadRecord(l.Bytes(), *object);
    EXPECT_EQ(object->speedPercent.value, c.speedPercent) << c.placedVersion << "/" << c.spriteVersion;
  }
}

TEST(Reading, GhostSpriteRecord) {
  // The record's bounds, not the picture, decide the rectangle.
  std::optional<test::CurrentPictureSizeScope> size(std::in_place, 1000, 1000);
  Layout l;
  l.Header(u"QX_BaseSpriteProp", 7);
  SpriteBody(l, 7);
  TestSprite ghost;
  ReadRecord(l.Bytes(), ghost, ArchiveReaderIO::EmptyValues::KeepDefaults);
  size.reset();
  EXPECT_EQ(ghost.ParticleCount(), 6u);
  EXPECT_EQ(ghost.sizeScale.value, 418u);
  EXPECT_EQ(ghost.Opacity(), 127) << "the transparency is set through SetValue";
  EXPECT_EQ(ghost.colour.value, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(ghost.alphaSpeed, 0.66f);
  EXPECT_EQ(ghost.texture.key, (ResourceKey{u"common_res.dll", 38}));
  EXPECT_TRUE(ghost.secondTexture.Empty());
  EXPECT_EQ(ghost.frameCount, 1u);
  EXPECT_FLOAT_EQ(ghost.speed.Scaled(), 1.0f);
  EXPECT_EQ(ghost.rect.right.value, 1920);
  EXPECT_EQ(ghost.rect.bottom.value, 1080);
  EXPECT_EQ(ghost.relRight, 1.0f);
  EXPECT_EQ(ghost.speedPercent.value, 1u);
  EXPECT_EQ(ghost.textureSource, 3);
  EXPECT_EQ(ghost.flipV.value, 1);
  EXPECT_EQ(ghost.frameGated.value, 1);
  EXPECT_EQ(ghost.name, u"Ghost 1");
  EXPECT_EQ(ghost.Timeline().intervals.size(), 2u);
}

TEST(Reading, Version1SpriteKeepsItsTexturesForLater) {
  Layout l;
  l.Header(u"QX_BaseSpriteProp", 1);
  SpriteBody(l, 1);
  TestSprite sprite;
  ReadRecord(l.Bytes(), sprite);
  // Version-1 textures are not turned into the texture key; the records are kept aside instead.
  EXPECT_TRUE(sprite.texture.Empty());
  ASSERT_EQ(sprite.version1Records.size(), 2u);
  EXPECT_EQ(sprite.version1Records[1].id, 39);
  EXPECT_EQ(sprite.version1SecondRecord.id, 41);
  EXPECT_EQ(sprite.version1FrameTimes, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_TRUE(sprite.HasVersion1Textures());
}

// Parameter groups that owners embed in their own records.
struct GroupHolder : QX_IOF_Item {
  const char16_t* ClassName() const override { return u"Groups"; }
  void TransferBody(FieldIO& io, uint32_t) override {
    rect.Transfer(io, "Rect");
    quad.Transfer(io, "Quad");
    font.Transfer(io, "Font");
    link.Transfer(io, "Link");
  }
  MediaRectangle rect;
  MediaQuad quad;
  FontMediaParam font;
  QX_MeshFile link;
};

TEST(RoundTrip, ParameterGroups) {
  Layout l;
  // Six rectangle ints, then twelve floats forming four corners of three each, so corner 3 is
  // items 9 to 11: 4.5, 5 and 5.5.
  l.Header(u"Groups", 1).I32(-5).I32(10).I32(20).I32(30).I32(400).I32(300);
  for (int i = 0; i < 12; ++i) l.F32(static_cast<float>(i) * 0.5f);
  // Font: three integers and a face name. Link: a path string and a 64-bit stamp.
  l.I32(24).U32(400).I32(1).Str(u"Liberation Sans").Key(u"C:\\meshes\\leaf.x", 0x01D9000012345678);
  GroupHolder holder;
  ReadRecord(l.Bytes(), holder);
  EXPECT_EQ(holder.rect.left.value, -5);
  EXPECT_EQ(holder.rect.centreY.value, 300);
  EXPECT_TRUE(ParamEquals(holder.quad.corners[3].value, Vector3{4.5f, 5.0f, 5.5f}));
  EXPECT_EQ(holder.font.value.faceName, u"Liberation Sans");
  EXPECT_EQ(holder.link.key.stamp, 0x01D9000012345678);
  EXPECT_EQ(WriteRecord(holder), l.Bytes());
  // Header 4 + 12 ("Groups" as UTF-16) + 4, rectangle 24, quad 48, font integers 12, face name 4 +
  // 30 (15 characters), path 4 + 32 (16 characters), stamp 8.
  EXPECT_EQ(l.Bytes().size(), 4 + 12 + 4 + 24 + 48 + 12 + 4 + 30 + 4 + 32 + 8u);
}

}  // namespace
}  // namespace gk
