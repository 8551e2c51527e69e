// Class records through the archive FieldIO: written and read back byte-exact, versions, polymorphic
// lists, and every way a short or hostile record fails.
#include <gtest/gtest.h>

#include <functional>

#include "AllocationProbe.h"
#include "ArchiveBytes.h"
#include "TestRecords.h"
#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk {
namespace {

using test::TestWidget;

// Returns the item's whole record (class header, then body) as archive bytes.
std::vector<uint8_t> Write(QX_IOF_Item& item) {
  return test::WriteRecord(item);
}

// Reads a whole record of class T and checks that it ends at the last byte; by default an empty
// stored value leaves the field's default in place.
template <class T>
std::unique_ptr<T> Read(const std::vector<uint8_t>& bytes,
                        ArchiveReaderIO::EmptyValues empty = ArchiveReaderIO::EmptyValues::KeepDefaults) {
  return test::ReadRecord<T>(bytes, empty);
}

using test::AddChildren;

// One round-trip case: a label for the reader, and a change applied to a default widget before it
// is written.
struct WidgetCase {
  const char* label;
  std::function<void(TestWidget&)> fill;
};

// The order matters: the truncation test takes entry 1, the case that sets every field, and
// instance names are these indices.
std::vector<WidgetCase> WidgetCases() {
  return {
      {"defaults", [](TestWidget&) {}},
      {"every field",
       [](TestWidget& w) {
         w.visible = false;
         w.level = 255;
         w.depth = INT32_MIN;
         w.count = UINT32_MAX;
         w.colour = 0x000000FF;
         w.size = -0.0f;
         w.stamp = INT64_MIN;
         w.centre = {-3, 4};
         w.name = qx_string(300, u'\u00e9');
         w.mask = {{1, 2, 3, 4}, u"mask.png"};
         w.sound = {u"C:\\snd\\a.wav", {0x52, 0x49, 0x46, 0x46}, 12, u"common_res.dll"};
         w.left = -1;
         w.right = 800;
         w.picture = {u"C:\\pics\\sky.jpg", 1234567890};
         w.times = {0.1f, 0.25f, 1e-38f};
         w.offset = 9;
         w.scale = 3.0f;
         AddChildren(w);
       }},
      {"version 2 has no children",
       [](TestWidget& w) {
         // At version 2, TestWidget::TransferBody skips the Children list, because that list is
         // only transferred when the version is above 2.
         w.recordVersion = 2;
         w.count = 5;
       }},
      {"old base record without Scale",
       [](TestWidget& w) {
         // A base record at version 1 stores Offset only, since TestPart transfers Scale only when
         // its version is above 1; the children test that the read goes on past the shorter base.
         w.partVersion = 1;
         w.offset = -4;
         AddChildren(w);
       }},
      {"long string form", [](TestWidget& w) { w.name = qx_string(70000, u'x'); }},
  };
}

class WidgetRoundTrip : public ::testing::TestWithParam<WidgetCase> {};

TEST_P(WidgetRoundTrip, WritingWhatWasReadGivesTheSameBytes) {
  TestWidget original;
  GetParam().fill(original);
  std::vector<uint8_t> bytes = Write(original);
  auto read = Read<TestWidget>(bytes);
  EXPECT_EQ(read->recordVersion, original.recordVersion);
  EXPECT_EQ(read->name, original.name);
  EXPECT_EQ(read->times, original.times);
  // Children come back only when the record version stores them; for case 2, which adds no
  // children, zero is expected either way.
  EXPECT_EQ(read->children.size(), original.recordVersion > 2 ? original.children.size() : 0u);
  // Writing the read object again must give the same bytes, so fields that are not checked one by
  // one must still survive the round trip.
  EXPECT_EQ(Write(*read), bytes);
}

INSTANTIATE_TEST_SUITE_P(Records, WidgetRoundTrip, ::testing::ValuesIn(WidgetCases()),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(RecordArchive, HeaderAndFieldOrderAreThoseOfTheClass) {
  test::TestLabel label;
  label.text = u"Hi";
  label.count = 7;
  // The expected bytes are the class name, the version 2 from TestLabel's constructor, then Text
  // and Count in TransferBody's order.
  auto expected = test::ArchiveBytes().Str(u"TestLabel").U32(2).Str(u"Hi").U32(7).data;
  EXPECT_EQ(Write(label), expected);
}

TEST(RecordArchive, OlderVersionSkipsLaterFieldsAndKeepsDefaults) {
  // A version 1 record stores only Text, and the raw bytes are that stored Text; nothing follows,
  // because version 1 has no Count.
  auto bytes = test::ArchiveBytes().Str(u"TestLabel").U32(1).Raw({0xFF, 0xFE, 0xFF, 0x00}).data;
  auto label = Read<test::TestLabel>(bytes);
  EXPECT_EQ(label->recordVersion, 1u);
  EXPECT_EQ(label->text, u"Label");  // the empty stored string keeps the default
  // Count is not stored at version 1, so it keeps its default of 0.
  EXPECT_EQ(label->count, 0u);
}

TEST(RecordArchive, ToolsCanReadEmptyStringsAsEmptyForAnExactRoundTrip) {
  auto bytes = test::ArchiveBytes().Str(u"TestLabel").U32(1).Raw({0xFF, 0xFE, 0xFF, 0x00}).data;
  // With Replace, the empty stored value overwrites the default "Label", so writing the object
  // again gives the stored bytes instead of the default text.
  auto label = Read<test::TestLabel>(bytes, ArchiveReaderIO::EmptyValues::Replace);
  EXPECT_EQ(label->text, u"");
  EXPECT_EQ(Write(*label), bytes);
}

// A valid record cut at every length fails cleanly: a DocumentError with an offset, nothing else.
TEST(RecordArchive, EveryTruncationFailsWithADocumentError) {
  TestWidget widget;
  // The every-field case puts each field type, the group, the float list, the base record and both
  // children into the bytes that get cut; the short name keeps the number of cuts small.
  WidgetCases()[1].fill(widget);
  widget.name = u"short";
  std::vector<uint8_t> bytes = Write(widget);
  // Each cut from 0 up to size-1 is strictly shorter than the full record, so every read must
  // throw.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
    try {
      Read<TestWidget>(part);
      ADD_FAILURE() << "a record cut at " << cut << " bytes was accepted";
    } catch (const DocumentError& e) {
      // The message must start with "offset ", and any exception other than DocumentError escapes
      // and fails the test.
      EXPECT_EQ(std::string(e.what()).rfind("offset ", 0), 0u) << e.what();
    }
  }
}

TEST(RecordArchive, ErrorsNameTheFieldPath) {
  TestWidget widget;
  AddChildren(widget);
  std::vector<uint8_t> bytes = Write(widget);
  // Children is the last field, and its second entry, the label, ends with Count, so removing 2
  // bytes leaves Count incomplete; "widget" is the name ReadRecord gives the top record.
  bytes.resize(bytes.size() - 2);  // cuts the label's Count
  try {
    Read<TestWidget>(bytes);
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_NE(std::string(e.what()).find("(reading widget.Children[1].Count)"), std::string::npos)
        << e.what();
  }
}

TEST(RecordArchive, UnknownClassInAPolymorphicListFailsTheLoad) {
  test::TestWidget widget;
  auto bytes = Write(widget);
  // Replace the empty child list by one child of an unregistered class.
  bytes.resize(bytes.size() - 4);
  auto tail = test::ArchiveBytes().U32(1).Str(u"testcircle").U32(1).F32(1).data;
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  try {
    Read<TestWidget>(bytes);
    FAIL();
  } catch (const DocumentError& e) {
    // The class is registered as "TestCircle", and the load fails on the lowercase name.
    EXPECT_NE(std::string(e.what()).find("unknown class \"testcircle\""), std::string::npos) << e.what();
  }
}

TEST(RecordArchive, HugeListCountFailsWithoutAllocating) {
  test::TestWidget widget;
  auto bytes = Write(widget);
  // The child list's count is the last field: make it 0xFFFFFFFF with a few bytes after it.
  bytes.resize(bytes.size() - 4);
  // Only 8 bytes follow the count, far fewer than 0xFFFFFFFF items need, so the reader can refuse
  // the count before it reads any item.
  auto tail = test::ArchiveBytes().U32(0xFFFFFFFF).Raw({0, 0, 0, 0, 0, 0, 0, 0}).data;
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  // The probe is reset here so that only the read's allocations are measured.
  test::ResetLargestAllocation();
  try {
    Read<TestWidget>(bytes);
    FAIL();
  } catch (const DocumentError& e) {
    EXPECT_NE(std::string(e.what()).find("list count 4294967295 needs at least"), std::string::npos)
        << e.what();
  }
  // Staying under 4096 bytes shows the list was never reserved to the stored count.
  EXPECT_LT(test::LargestAllocation(), 4096u);
}

TEST(RecordArchive, HugeCountFromAStreamOfUnknownLengthFailsWithoutAllocatingForIt) {
  // Without a known end the count cannot be refused up front; the list grows only as items arrive.
  std::vector<float> times;
  // After the count come two floats, so the read runs out of bytes on the third item.
  auto bytes = test::ArchiveBytes().U32(0xFFFFFFFF).F32(1).F32(2).data;
  std::string text(bytes.begin(), bytes.end());
  // The buffer only sets a get area and does not override seeking, so the reader cannot learn how
  // many bytes remain.
  struct NoSeek : std::streambuf {
    explicit NoSeek(std::string& s) { setg(s.data(), s.data(), s.data() + s.size()); }
  } buf(text);
  std::istream stream(&buf);
  ResourceBuffer buffer(stream);
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader);
  test::ResetLargestAllocation();
  EXPECT_THROW(TransferList(io, "times", times, 4, [](FieldIO& io, float& t) { io.Float(kItemName, t); }),
               DocumentError);
  EXPECT_LT(test::LargestAllocation(), 4096u);
}

}  // namespace
}  // namespace gk
