/*
 * Tests PeResources, which reads the resource tree of a Windows executable from a file or from
 * bytes and looks resources up by type and id. Real saver fixtures cover lookups, listing and
 * 32/64-bit detection, and files built with PeBuilder cover case rules, language choice and a
 * missing resource directory. Hostile variants patch one field of a single-resource file and
 * require either a header error from FromBytes or a lookup error from Find, with List still
 * returning. Truncated and self-referencing trees must end in an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PeBuilder.h"
#include "TestFiles.h"
#include "platform/resources/PeResources.h"

namespace gk::resources {
namespace {

using test::BuildPe;
using test::BuildResourceSection;
using test::FixturePath;
using test::Put;
using test::ReadBytes;
using ::testing::Contains;
using ::testing::Pair;

// The savers made by scripts/make-scr-fixture.sh, 64-bit and 32-bit.
class SaverFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(SaverFixture, GivesBackWhatTheScriptStored) {
  auto pe = PeResources::FromFile(FixturePath(GetParam()));
  ASSERT_TRUE(pe) << pe.Error();
  // Only the 64-bit fixture, tiny.scr, reports 64 bits.
  EXPECT_EQ(pe->Is64Bit(), std::string(GetParam()) == "tiny.scr");

  struct Expected {
    const char* type;
    uint32_t id;
    const char* file;
  };
  // The lowercase "dds" lookup must find the same resource as "DDS".
  for (const auto& e : {Expected{"DDS", 107, "tiny_document.bin"}, Expected{"dds", 107, "tiny_document.bin"},
                        Expected{"DDS", 5, "loading.png"}, Expected{"#10", 77, "effect.bin"}}) {
    auto bytes = pe->Find(e.type, e.id);
    ASSERT_TRUE(bytes) << e.type << " " << e.id << ": " << bytes.Error();
    EXPECT_EQ(*bytes, ReadBytes(FixturePath(e.file))) << e.type << " " << e.id;
  }
  // Named types are quoted in the message; numbered ones such as #10 are not.
  EXPECT_EQ(pe->Find("DDS", 106).Error(), "no \"DDS\" resource 106");
  EXPECT_EQ(pe->Find("#10", 107).Error(), "no #10 resource 107");
  EXPECT_FALSE(pe->Find("DDSX", 107));
  // An id above 16 bits must not be cut down to 107 and match.
  EXPECT_FALSE(pe->Find("DDS", 107 + 0x10000)) << "ids are 16-bit";

  std::vector<std::pair<std::string, uint32_t>> listed;
  for (const auto& item : pe->List()) listed.emplace_back(item.type, item.id);
  EXPECT_THAT(listed, Contains(Pair("DDS", 107u)));
  EXPECT_THAT(listed, Contains(Pair("DDS", 5u)));
  EXPECT_THAT(listed, Contains(Pair("#10", 77u)));
}

INSTANTIATE_TEST_SUITE_P(Savers, SaverFixture, ::testing::Values("tiny.scr", "tiny32.scr"),
                         [](const auto& info) {
                           return std::string(info.param) == "tiny.scr" ? "Pe64" : "Pe32";
                         });

TEST(PeResources, EveryTruncationOfTheSaverFailsCleanlyOrReadsTheSameBytes) {
  const Bytes whole = ReadBytes(FixturePath("tiny.scr"));
  const Bytes document = ReadBytes(FixturePath("tiny_document.bin"));
  ASSERT_FALSE(whole.empty());
  // Cuts every 7 bytes; a prefix either fails to load, fails the lookup or returns the whole
  // document, never a shorter or different one.
  for (size_t length = 0; length < whole.size(); length += 7) {
    auto pe = PeResources::FromMemory(std::span(whole).first(length));
    if (!pe) continue;
    auto bytes = pe->Find("DDS", 107);
    if (bytes) {
      EXPECT_EQ(*bytes, document) << "length " << length;
    }
    // List is run for its own sake on each truncated tree that loaded; its result is not checked.
    pe->List();
  }
  // At 1000 bytes the tree is cut off, and FromMemory itself refuses it with the directory reason.
  auto head = PeResources::FromMemory(std::span(whole).first(1000));
  ASSERT_FALSE(head);
  EXPECT_EQ(head.Error(), "the resource directory lies outside the file");
}

TEST(PeResources, NamedTypesIgnoreCaseAndNumberedTypesDoNotMatchNames) {
  // "dds" is stored in lowercase and found by "DDS"; "#10" is numbered type 10, and its id 107 is
  // separate from the named type's 107.
  auto pe = PeResources::FromBytes(BuildPe(BuildResourceSection(
      {{"dds", 107, {1, 2}}, {"#10", 107, {3}}, {"#10", 77, {4, 5, 6}, 0x0409}, {"DDS", 5, {}}})));
  ASSERT_TRUE(pe) << pe.Error();
  EXPECT_EQ(*pe->Find("DDS", 107), (Bytes{1, 2}));
  EXPECT_EQ(*pe->Find("#10", 107), (Bytes{3}));
  EXPECT_EQ(*pe->Find("#10", 77), (Bytes{4, 5, 6}));
  EXPECT_FALSE(pe->Find("#10", 5));
  EXPECT_FALSE(pe->Find("10", 77)) << "\"10\" is a name, not RT_RCDATA";
}

TEST(PeResources, FirstLanguageIsTaken) {
  // Two languages share DDS 107, with 1031 listed first, so Find must return the first in
  // directory order.
  Bytes section =
      BuildResourceSection({{"DDS", 107, {7}, 1031}, {"DDS", 107, {8}, 1033}, {"DDS", 108, {9}, 0}});
  auto pe = PeResources::FromBytes(BuildPe(section, /*pe32plus=*/false));
  ASSERT_TRUE(pe) << pe.Error();
  EXPECT_FALSE(pe->Is64Bit());
  EXPECT_EQ(*pe->Find("DDS", 107), Bytes{7});
  EXPECT_EQ(*pe->Find("DDS", 108), Bytes{9});
  // List gives one item per type and id, carrying its first language, so there are two items here,
  // not three.
  ASSERT_EQ(pe->List().size(), 2u);
  EXPECT_EQ(pe->List()[0].language, 1031u);
}

TEST(PeResources, ExecutableWithoutResourcesHasNone) {
  Bytes file = BuildPe({});
  // Clears the eight bytes that BuildPe filled at data directory offset +16 of the PE32+ optional
  // header at 0x58, which removes the resource directory.
  Put(file, 0x58 + 112 + 16, 0, 8);  // resource directory entry cleared
  auto pe = PeResources::FromBytes(file);
  ASSERT_TRUE(pe) << pe.Error();
  // A file without resources still loads; only HasResources and the lookups show the difference.
  EXPECT_FALSE(pe->HasResources());
  EXPECT_EQ(pe->Find("DDS", 107).Error(), "no \"DDS\" resource 107");
  EXPECT_TRUE(pe->List().empty());
}

// A hostile or damaged file: a patch to the file (section-relative when `inSection`) and the reason.
struct Hostile {
  const char* name;
  bool inSection;
  uint32_t at;
  uint64_t value;
  int width;
  const char* reason;  // of FromBytes when `headerFails`, else of Find("DDS", 107)
  bool headerFails;
};

class HostilePe : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePe, IsRejectedWithAReason) {
  const Hostile& h = GetParam();
  // One named resource, so the tree lies at the kOne* offsets that each case patches.
  Bytes file = BuildPe(BuildResourceSection({{"DDS", 107, {'h', 'e', 'l', 'l', 'o'}}}));
  Put(file, (h.inSection ? test::kSectionFileOffset : 0) + h.at, h.value, h.width);
  auto pe = PeResources::FromBytes(file);
  if (h.headerFails) {
    ASSERT_FALSE(pe);
    EXPECT_EQ(pe.Error(), h.reason);
    return;
  }
  ASSERT_TRUE(pe) << pe.Error();
  auto found = pe->Find("DDS", 107);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.Error(), h.reason);
  // Runs after the failed lookup to show that listing the same damaged tree also returns.
  pe->List();
}

// High bit of an entry's offset field, marking it as a pointer to a subdirectory, as
// BuildResourceSection writes it.
constexpr uint32_t kDir = 0x80000000u;
// File offset of the optional header: the COFF header at 0x44 plus its 20 bytes.
constexpr uint32_t kOptional = 0x58;
// The section header follows a PE32+ optional header of 240 bytes, the kind BuildPe writes by
// default.
constexpr uint32_t kSectionHeader = kOptional + 240;

// kOneRoot + 16 and + 20 are the name and offset fields of the root's first entry, and kOneTypeDir
// + 20 and kOneNameDir + 20 are the offset fields of the id and language entries. Sending the id
// entry back to the type directory makes the next level meet a directory where a language entry
// should be.
INSTANTIATE_TEST_SUITE_P(
    Files, HostilePe,
    ::testing::Values(
        Hostile{"NoMz", false, 0, 'X', 1, "no DOS header", true},
        Hostile{"PeOffsetPastEnd", false, 0x3C, 0xFFFFFFF0, 4, "the PE header lies outside the file", true},
        Hostile{"NoPeSignature", false, 0x40, 'N', 1, "no PE signature", true},
        Hostile{"UnknownOptionalHeader", false, kOptional, 0x107, 2, "unknown optional header kind", true},
        Hostile{"OptionalHeaderPastEnd", false, 0x44 + 16, 0xFFFF, 2,
                "the optional header lies outside the file", true},
        Hostile{"TooManySections", false, 0x44 + 2, 0xFFFF, 2, "the section table lies outside the file",
                true},
        Hostile{"ResourcesOutsideSections", false, kOptional + 112 + 16, 0x90000, 4,
                "the resource directory lies outside the file", true},
        Hostile{"SectionDataPastEnd", false, kSectionHeader + 20, 0x7FFFFFFF, 4,
                "the resource directory lies outside the file", true},
        Hostile{"RootCountPastEnd", true, test::kOneRoot + 12, 0xFFFF, 2,
                "damaged resource directory: a directory's entries lie outside the file", false},
        Hostile{"TypeNamePastEnd", true, test::kOneRoot + 16, kDir | 0x7FFF0000u, 4,
                "damaged resource directory: a name lies outside the file", false},
        Hostile{"TypeNameLengthPastEnd", true, test::kOneTypeName, 0xFFFF, 2,
                "damaged resource directory: a name lies outside the file", false},
        Hostile{"TypeIsNotADirectory", true, test::kOneRoot + 20, test::kOneTypeDir, 4,
                "damaged resource directory: a type entry is not a directory", false},
        Hostile{"SubdirectoryPastEnd", true, test::kOneTypeDir + 20, kDir | 0x7FFFFFFFu, 4,
                "damaged resource directory: a directory lies outside the file", false},
        Hostile{"NameDirectoryLoopsToItself", true, test::kOneTypeDir + 20, kDir | test::kOneTypeDir, 4,
                "damaged resource directory: a language entry is a directory", false},
        Hostile{"DataEntryPastEnd", true, test::kOneNameDir + 20, 0x7FFFFFF0, 4,
                "damaged resource directory: a data entry lies outside the file", false},
        Hostile{"DataRvaPastEnd", true, test::kOneDataEntry, test::kSectionRva + 0x1000, 4,
                "damaged resource directory: resource data lies outside the file", false},
        Hostile{"DataRvaBeforeSection", true, test::kOneDataEntry, 0x10, 4,
                "damaged resource directory: resource data lies outside the file", false},
        Hostile{"DataSizeHuge", true, test::kOneDataEntry + 4, 0xFFFFFFFF, 4,
                "damaged resource directory: resource data lies outside the file", false},
        Hostile{"DataRvaWraps", true, test::kOneDataEntry, 0xFFFFFFFF, 4,
                "damaged resource directory: resource data lies outside the file", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeResources, DirectoriesThatPointBackAtTheRootEnd) {
  // A root of many numbered types, every one pointing back at the root: each level sees the root again.
  const uint32_t count = 4000;
  // A 16-byte header plus 4000 eight-byte entries, with ids 1 to 4000 and every offset 0 with the
  // directory bit, that is, the root.
  Bytes section(16 + 8 * count, 0);
  Put(section, 14, count, 2);
  for (uint32_t i = 0; i < count; ++i) {
    Put(section, 16 + 8 * i, i + 1, 4);
    Put(section, 16 + 8 * i + 4, kDir | 0, 4);
  }
  auto pe = PeResources::FromBytes(BuildPe(section));
  ASSERT_TRUE(pe) << pe.Error();
  // Type 10 leads to the root, id 10 leads to the root again, and its first entry is a directory
  // where data should be, so the lookup stops after its fixed levels.
  EXPECT_EQ(pe->Find("#10", 10).Error(), "damaged resource directory: a language entry is a directory");
  // No path reaches a data entry, so nothing is listed.
  EXPECT_TRUE(pe->List().empty());
}

}  // namespace
}  // namespace gk::resources
