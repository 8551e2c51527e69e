// The resource table record: its lists by version, byte-exact writing, key order, GUID strings and the
// lookups that do not need a rendering device.
#include <gtest/gtest.h>

#include <memory>

#include "AllocationProbe.h"
#include "ArchiveBytes.h"
#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/QX_DocResManager.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"

namespace gk {
namespace {

using test::ArchiveBytes;
using Manager = QX_DocResManager;

const qx_string kGuidText = u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}";
const std::vector<uint8_t> kEffectBytes = {0x01, 0x09, 0xFF, 0xFE};
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G'};

// A manager record shaped like the one of the show we carry: four image keys (a background picture
// by path and time, three module images), no frame times, one effect, one GUID image.
std::vector<uint8_t> ManagerBytes(uint32_t version) {
  ArchiveBytes b;
  b.Str(u"QX_DocResManager").U32(version);
  // Four image keys; each key is followed by its record count and then its records.
  b.U32(4);
  b.Key(u"C:\\Shows\\lake.jpg", 1262304000).U32(1).Record(0, u"", {0xFF, 0xD8, 0xFF}, u"C:\\Shows\\lake.jpg");
  b.Key(u"common_res.dll", 6).U32(1).Record(6, u"common_res.dll", {}, u"");
  b.Key(u"common_res.dll", 38).U32(1).Record(38, u"common_res.dll", {}, u"");
  // This module key holds three file records, one per frame, and the frame-time list below uses
  // the same key.
  b.Key(u"common_res.dll", 41).U32(3);
  for (int i = 0; i < 3; ++i)
    b.Record(0, u"", {static_cast<uint8_t>(i)}, u"C:\\frames\\f" + qx_string(1, u'0' + i));
  b.U32(1).Key(u"common_res.dll", 41).U32(3).F32(0.1f).F32(0.2f).F32(0.3f);
  // Every version but 1 adds the other-data list with one effect record. Every version but 1 and 2
  // adds the GUID image list: a GUID string, an empty name, a flag byte and a four-byte blob with
  // an empty name.
  if (version != 1)
    b.U32(1).Key(u"common_res.dll", 77).U32(1).Record(77, u"common_res.dll", kEffectBytes, u"");
  if (version != 1 && version != 2)
    b.U32(1).Str(kGuidText).Raw({0xFF, 0xFE, 0xFF, 0x00}).U8(1).U32(4).Bytes(kPng).Str(u"");
  return b.data;
}

// Reads through ArchiveReaderIO. When left is given, it receives the bytes the reader did not
// consume, which shows whether the record stopped at its own end.
std::unique_ptr<Manager> ReadManager(const std::vector<uint8_t>& bytes, size_t* left = nullptr) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader);
  auto manager = std::make_unique<Manager>();
  TransferItem(io, "resources", *manager);
  if (left) *left = reader.Remaining();
  return manager;
}

// Writes through WriteToArchive, whose output the tests compare byte for byte with the bytes that
// were read.
std::vector<uint8_t> WriteManager(Manager& manager) {
  QX_IOF_W w;
  manager.WriteToArchive(w);
  return w.TakeBytes();
}

// RecordKeyCount must count image keys plus other-data keys. The trailing 0xEE must stay unread,
// and once it is removed the written bytes must equal the input for each version.
TEST(QX_DocResManager, VersionDecidesWhichListsAreStored) {
  struct Case {
    uint32_t version;
    size_t otherData, guidImages;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> bytes = ManagerBytes(c.version);
    bytes.push_back(0xEE);  // must stay unread
    size_t left = 0;
    auto m = ReadManager(bytes, &left);
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(m->recordVersion, c.version);
    EXPECT_EQ(m->ImageRecords().size(), 4u);
    EXPECT_EQ(m->FrameTimeLists().size(), 1u);
    EXPECT_EQ(m->OtherData().size(), c.otherData);
    EXPECT_EQ(m->GuidImages().size(), c.guidImages);
    EXPECT_EQ(m->RecordKeyCount(), 4u + c.otherData);
    bytes.pop_back();
    EXPECT_EQ(WriteManager(*m), bytes);
  }
}

// Lookups by key reach records from both the image list and the other-data list, and frame times
// are found only under the key that has them.
TEST(QX_DocResManager, TablesOfTheCarriedShow) {
  auto m = ReadManager(ManagerBytes(3));
  const ResourceRecord* effect = m->GetRecords({u"common_res.dll", 77});
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->data, kEffectBytes);
  ASSERT_NE(m->FindRecords({u"common_res.dll", 41}), nullptr);
  EXPECT_EQ(m->FindRecords({u"common_res.dll", 41})->size(), 3u);
  // The table points into the stored lists: the resource bytes are not copied again.
  EXPECT_EQ(m->FindRecords({u"common_res.dll", 77}), &m->OtherData().front().records);
  ASSERT_NE(m->FrameTimes({u"common_res.dll", 41}), nullptr);
  EXPECT_EQ(*m->FrameTimes({u"common_res.dll", 41}), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(m->FrameTimes({u"common_res.dll", 38}), nullptr);
  // The GUID image is found by the parsed value of kGuidText, not by its text.
  const Manager::GuidImage* image = m->FindGuidImage(*ParseGuid(kGuidText));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->name, u"");
  EXPECT_TRUE(image->flag);
  EXPECT_EQ(image->image.data, kPng);
  // The stored lists stay for the device side and for writing.
  EXPECT_EQ(m->ImageRecords()[0].key, (ResourceKey{u"C:\\Shows\\lake.jpg", 1262304000}));
}

// Key a.png,1 appears in both lists. GetRecords gives the image list's record (data 1), b.wav is
// found in other data alone, and both lists are written back unchanged.
TEST(QX_DocResManager, ImageRecordsWinOverOtherDataUnderTheSameKey) {
  ArchiveBytes b;
  b.Str(u"QX_DocResManager").U32(2);
  b.U32(1).Key(u"a.png", 1).U32(1).Record(0, u"", {1}, u"a.png");
  b.U32(0);
  b.U32(2)
      .Key(u"a.png", 1)
      .U32(1)
      .Record(0, u"", {2}, u"a.png")
      .Key(u"b.wav", 2)
      .U32(1)
      .Record(0, u"", {3}, u"b.wav");
  auto m = ReadManager(b.data);
  EXPECT_EQ(m->GetRecords({u"a.png", 1})->data, std::vector<uint8_t>{1});
  EXPECT_EQ(m->GetRecords({u"b.wav", 2})->data, std::vector<uint8_t>{3});
  EXPECT_EQ(WriteManager(*m), b.data);
}

// Duplicate keys are not merged: both entries stay in the list, so the bytes are written back
// exactly as read.
TEST(QX_DocResManager, KeysStoredTwiceAreWrittenBackAsStored) {
  ArchiveBytes b;
  b.Str(u"QX_DocResManager").U32(1);
  b.U32(2)
      .Key(u"z.png", 5)
      .U32(1)
      .Record(0, u"", {1}, u"z.png")
      .Key(u"z.png", 5)
      .U32(1)
      .Record(0, u"", {2}, u"z.png");
  b.U32(0);
  auto m = ReadManager(b.data);
  EXPECT_EQ(m->GetRecords({u"z.png", 5})->data, std::vector<uint8_t>{2});  // the later entry counts
  EXPECT_EQ(WriteManager(*m), b.data);
}

// Names compare by code unit, so upper case sorts before lower case and "a" before "ab". Equal
// names compare the stamp's high 32 bits as signed, so -1 comes before 0. Ties then compare the
// low 32 bits as unsigned, so 0x80000000 comes after 0x7FFFFFFF but before 1 << 32.
TEST(ResourceKey, OrderIsByNameThenSignedHighThenUnsignedLowHalf) {
  const ResourceKey ordered[] = {
      {u"", 0},
      {u"COMMON_RES.DLL", 6},
      {u"a", 0},
      {u"ab", -1},
      {u"ab", 0},
      {u"ab", 0x7FFFFFFF},
      {u"ab", 0x80000000},
      {u"ab", 0xFFFFFFFF},
      {u"ab", int64_t{1} << 32},
      {u"common_res.dll", 6},
  };
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
}

// Only names ending in ".dll", compared in any letter case, count as modules. "dll" alone, "a.dl",
// and a name with .dll in the middle do not.
TEST(QX_DocResManager, ModuleNamesEndInDllInAnyCase) {
  EXPECT_TRUE(Manager::IsModuleName(u"common_res.dll"));
  EXPECT_TRUE(Manager::IsModuleName(u"COMMON_RES.DLL"));
  EXPECT_TRUE(Manager::IsModuleName(u"C:\\x.y\\Lib.Dll"));
  EXPECT_FALSE(Manager::IsModuleName(u"common_res.dll.png"));
  EXPECT_FALSE(Manager::IsModuleName(u"dll"));
  EXPECT_FALSE(Manager::IsModuleName(u"a.dl"));
  EXPECT_FALSE(Manager::IsModuleName(u""));
}

// The fixture's source records each request as module/type/id. It answers id 99 with no value and
// every other id with one byte equal to the id.
class ModuleLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetModuleResourceSource([this](std::string_view module, std::string_view type,
                                           uint32_t id) -> std::optional<std::vector<uint8_t>> {
      asked.push_back(std::string(module) + "/" + std::string(type) + "/" + std::to_string(id));
      if (id == 99) return std::nullopt;
      return std::vector<uint8_t>{static_cast<uint8_t>(id)};
    });
  }
  Manager manager;
  std::vector<std::string> asked;
};

// A module key with no stored records asks the source once, for type DDS, and keeps the result. A
// second lookup returns the same pointer without asking again.
TEST_F(ModuleLookup, ModuleKeyWithoutRecordsIsFilledFromTheModule) {
  const ResourceRecord* r = manager.GetRecords({u"common_res.dll", 38});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, 38);
  EXPECT_EQ(r->module, u"common_res.dll");
  EXPECT_EQ(r->data, std::vector<uint8_t>{38});
  EXPECT_EQ(manager.GetRecords({u"common_res.dll", 38}), r);  // once
  EXPECT_EQ(asked, std::vector<std::string>{"common_res.dll/DDS/38"});
}

// Both spellings count as module names, but keys compare exactly. Each spelling therefore gets its
// own record, and the source is asked twice.
TEST_F(ModuleLookup, UpperCaseModuleNameIsAModuleKeyButADifferentKey) {
  manager.GetRecords({u"common_res.dll", 7});
  const ResourceRecord* upper = manager.GetRecords({u"COMMON_RES.DLL", 7});
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->module, u"COMMON_RES.DLL");
  EXPECT_EQ(manager.RecordKeyCount(), 2u);
  EXPECT_EQ(asked.size(), 2u);
}

// When the source has nothing for the id, the lookup still yields a record, with empty data,
// rather than null.
TEST_F(ModuleLookup, MissingModuleResourceGivesARecordWithoutData) {
  const ResourceRecord* r = manager.GetRecords({u"common_res.dll", 99});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->data.empty());
}

// A name not ending in .dll is never sent to the module source, and a file key the manager does
// not hold gives null.
TEST_F(ModuleLookup, FileKeyThatTheDocumentDoesNotCarryHasNoRecord) {
  EXPECT_EQ(manager.GetRecords({u"C:\\pics\\missing.png", 5}), nullptr);
  EXPECT_TRUE(asked.empty());
}

// Module records are keyed by module and id. File records are keyed by path plus a stamp, and
// adopting the same path again gives the previous stamp plus one. Frame times are stored under the
// key that is returned.
TEST(QX_DocResManager, AdoptRecordsKeysByModuleOrByPathAndCounter) {
  Manager m;
  ResourceRecord fromModule{u"", {1}, 41, u"common_res.dll"};
  EXPECT_EQ(m.AdoptRecords({fromModule}, {}), (ResourceKey{u"common_res.dll", 41}));

  ResourceRecord fromFile{u"C:\\a.png", {2}, 0, u""};
  ResourceKey first = m.AdoptRecords({fromFile}, {0.5f});
  ResourceKey second = m.AdoptRecords({fromFile, fromFile}, {});
  EXPECT_EQ(first.name, u"C:\\a.png");
  EXPECT_EQ(second.stamp, first.stamp + 1);
  ASSERT_TRUE(m.FindRecords(first) && m.FindRecords(second));
  EXPECT_EQ(m.FindRecords(first)->size(), 1u);
  EXPECT_EQ(m.FindRecords(second)->size(), 2u);
  EXPECT_EQ(*m.FrameTimes(first), std::vector<float>{0.5f});

  // A key that already has records keeps them.
  ResourceRecord other{u"", {9}, 41, u"common_res.dll"};
  m.AdoptRecords({other, other}, {});
  EXPECT_EQ(m.FindRecords({u"common_res.dll", 41})->size(), 1u);
}

// After the lists are cleared, lookups for keys that were read return null, so no lookup keeps
// pointing into the cleared lists.
TEST(QX_DocResManager, TablesNeverFollowListsChangedAfterReading) {
  auto m = ReadManager(ManagerBytes(3));
  ASSERT_NE(m->FindRecords({u"common_res.dll", 41}), nullptr);
  m->ImageRecords().clear();
  m->OtherData().clear();
  EXPECT_EQ(m->FindRecords({u"common_res.dll", 41}), nullptr);
  EXPECT_EQ(m->FindRecords({u"common_res.dll", 77}), nullptr);
}

// A lower-case GUID is accepted on reading and written back in upper case. The expected bytes are
// the input with the string replaced in place, which keeps the same length since both texts have
// the same number of units.
TEST(QX_DocResManager, GuidStringsAreWrittenInUpperCase) {
  qx_string lower = u"{b9448484-3bf8-4f41-be94-608d2b0efb80}";
  ArchiveBytes b;
  b.Str(u"QX_DocResManager").U32(3).U32(0).U32(0).U32(0);
  b.U32(1).Str(lower).Str(u"n").U8(0).U32(0).Str(u"");
  auto m = ReadManager(b.data);
  EXPECT_EQ(GuidToString(m->GuidImages()[0].guid), kGuidText);
  std::vector<uint8_t> written = WriteManager(*m);
  std::vector<uint8_t> expected = b.data;
  std::vector<uint8_t> upper = ArchiveBytes().Str(kGuidText).data,
                       lowerBytes = ArchiveBytes().Str(lower).data;
  auto at = std::search(expected.begin(), expected.end(), lowerBytes.begin(), lowerBytes.end());
  std::copy(upper.begin(), upper.end(), at);
  EXPECT_EQ(written, expected);
}

// Each text breaks one rule: it is empty, lacks braces, is a digit short or a digit over, or has a
// wrong separator, a non-hexadecimal digit or a wrong closing bracket.
TEST(QX_DocResManager, AMalformedGuidStringDropsOnlyItsOwnEntry) {
  const qx_string bad[] = {
      u"",
      u"B9448484-3BF8-4F41-BE94-608D2B0EFB80",
      u"{B9448484-3BF8-4F41-BE94-608D2B0EFB8}",
      u"{B9448484-3BF8-4F41-BE94-608D2B0EFB800}",
      u"{B9448484+3BF8-4F41-BE94-608D2B0EFB80}",
      u"{G9448484-3BF8-4F41-BE94-608D2B0EFB80}",
      u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80)",
  };
  for (const qx_string& text : bad) {
    SCOPED_TRACE(ToUtf8(text));
    // The bad entry first, a good one after it: the good one is still found.
    ArchiveBytes b;
    b.Str(u"QX_DocResManager").U32(3).U32(0).U32(0).U32(0);
    // The bad entry carries three image bytes, which the dropped-entry message must count as not
    // used.
    b.U32(2).Str(text).Str(u"").U8(1).U32(3).Bytes({1, 2, 3}).Str(u"");
    b.Str(kGuidText).Str(u"").U8(1).U32(4).Bytes(kPng).Str(u"");
    auto m = ReadManager(b.data);
    ASSERT_EQ(m->GuidImages().size(), 2u);
    ASSERT_NE(m->MalformedGuid(0), nullptr);
    EXPECT_EQ(*m->MalformedGuid(0), text);
    EXPECT_EQ(m->MalformedGuid(1), nullptr);
    ASSERT_NE(m->FindGuidImage(*ParseGuid(kGuidText)), nullptr);
    EXPECT_EQ(m->FindGuidImage(*ParseGuid(kGuidText))->image.data, kPng);
    EXPECT_EQ(m->FindGuidImage(Guid{}), nullptr) << "the dropped entry is found under no GUID";
    ASSERT_EQ(m->DroppedGuidImages().size(), 1u);
    EXPECT_NE(m->DroppedGuidImages()[0].find("3 bytes not used"), std::string::npos);
    EXPECT_EQ(WriteManager(*m), b.data) << "written back as it was";
  }
}

// Writing as version 2 fails while GUID images exist and succeeds once they are cleared. Version 1
// still fails because the other-data list is not empty.
TEST(QX_DocResManager, WritingAnOlderVersionRefusesListsItCannotHold) {
  auto m = ReadManager(ManagerBytes(3));
  m->recordVersion = 2;
  EXPECT_THROW(WriteManager(*m), DocumentError);
  m->GuidImages().clear();
  EXPECT_NO_THROW(WriteManager(*m));
  m->recordVersion = 1;
  EXPECT_THROW(WriteManager(*m), DocumentError);
}

// Every proper prefix of a valid version 3 record, from zero bytes up to one byte short, must
// throw DocumentError.
TEST(QX_DocResManager, EveryTruncationFailsWithADocumentError) {
  std::vector<uint8_t> bytes = ManagerBytes(3);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
    EXPECT_THROW(ReadManager(part), DocumentError) << "cut at " << cut;
  }
}

// Each case puts 0xFFFFFFFF in one count (the image keys, the records under a key, or the frame
// times under a key), followed by 20 zero bytes. The error must name both the count and the list.
// No allocation may reach 4096 bytes, so the count must be refused against the bytes left before
// anything is reserved.
TEST(QX_DocResManager, HugeCountsFailWithoutAllocating) {
  const char* lists[] = {"images", "records", "times"};
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(lists[which]);
    ArchiveBytes b;
    b.Str(u"QX_DocResManager").U32(1);
    if (which == 0) b.U32(0xFFFFFFFF);
    if (which == 1) b.U32(1).Key(u"k", 1).U32(0xFFFFFFFF);
    if (which == 2) b.U32(0).U32(1).Key(u"k", 1).U32(0xFFFFFFFF);
    b.Raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    test::ResetLargestAllocation();
    try {
      ReadManager(b.data);
      FAIL();
    } catch (const DocumentError& e) {
      EXPECT_NE(std::string(e.what()).find("list count 4294967295"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(lists[which]), std::string::npos) << e.what();
    }
    EXPECT_LT(test::LargestAllocation(), 4096u);
  }
}

// Destroying the current manager must reset Current to null. The previous manager is then
// restored, so later tests see the state they started with.
TEST(QX_DocResManager, CurrentManagerIsClearedWhenItIsDestroyed) {
  auto m = std::make_unique<Manager>();
  Manager* const previous = Manager::ExchangeCurrent(m.get());
  EXPECT_EQ(Manager::Current(), m.get());
  m.reset();
  EXPECT_EQ(Manager::Current(), nullptr);
  Manager::ExchangeCurrent(previous);
}

}  // namespace
}  // namespace gk
