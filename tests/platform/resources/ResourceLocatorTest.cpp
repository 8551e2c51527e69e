/*
 * Tests how a ResourceLocator finds resources by type and numeric id, both in named modules and in
 * the running executable. The ModuleLookup fixture points the module path variable at two
 * temporary folders and writes a small non-PE player file. It can also pack a payload onto that
 * player. Each test builds a locator from a player path and the kBuiltins table. Module lookups
 * are expected to try a file on the search path, then the built-in entry for that module name;
 * executable lookups try the packed payload, then the built-in entries with an empty module name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "PeBuilder.h"
#include "TestFiles.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/ResourceLocator.h"

namespace gk::resources {
namespace {

using test::BuildPe;
using test::BuildResourceSection;
using test::FixturePath;
using test::ReadBytes;
using test::WriteBytes;

// Two-byte contents for the built-in table; tests only compare them byte for byte through Of, so
// they matter only as distinct values.
const unsigned char kBuiltinEffect[] = {0xB1, 0x77};
const unsigned char kBuiltinSprite[] = {0xB1, 0x06};
const unsigned char kBuiltinShow[] = {0xB1, 0x6B};
const unsigned char kBuiltinLake[] = {0xB1, 0x02};

// Each entry gives a module name, a type, an id and its bytes with their size; the two
// common_res.dll entries answer for that module, the two with an empty module name stand for the
// executable's own resources.
const builtin::Entry kBuiltins[] = {
    {"common_res.dll", "#10", 77, kBuiltinEffect, sizeof kBuiltinEffect},
    {"common_res.dll", "DDS", 6, kBuiltinSprite, sizeof kBuiltinSprite},
    {"", "DDS", 107, kBuiltinShow, sizeof kBuiltinShow},
    {"", "DDS", 2, kBuiltinLake, sizeof kBuiltinLake},
};

// Copies size bytes starting at data into a Bytes value, so a built-in array can be compared with
// what a lookup returns.
Bytes Of(const unsigned char* data, size_t size) {
  return Bytes(data, data + size);
}

// Two module folders on GLIMMERKIT_MODULE_PATH and a player executable of our own.
class ModuleLookup : public test::TempFolder {
 protected:
  // The base SetUp runs first because it creates folder, and every path below is built from it.
  void SetUp() override {
    TempFolder::SetUp();
    // An existing value is remembered so TearDown can restore it instead of removing a variable
    // the environment already had.
    if (const char* old = std::getenv(kModulePathVariable)) saved = old;
    // Both folders start empty; tests decide which of them holds a module and under what name.
    std::filesystem::create_directories(folder / "first");
    std::filesystem::create_directories(folder / "second");
    ::setenv(kModulePathVariable, (Path("first") + "::" + Path("second")).c_str(), 1);
    // The player is just ELF magic and four zero bytes, so it carries no resources of its own;
    // packed variants are written to a separate file by PackPlayer.
    WriteBytes(Path("player"), {0x7F, 'E', 'L', 'F', 0, 0, 0, 0});
  }
  // The variable is restored or removed before the base TearDown deletes the folder it pointed
  // into.
  void TearDown() override {
    if (saved)
      ::setenv(kModulePathVariable, saved->c_str(), 1);
    else
      ::unsetenv(kModulePathVariable);
    TempFolder::TearDown();
  }
  // ASSERT_TRUE here returns only from this helper on failure, so the calling test keeps running
  // and fails on its own later checks.
  void PackPlayer(const std::vector<PayloadEntry>& entries) {
    ASSERT_TRUE(WritePayloadExecutable(Path("player"), entries, Path("packed")));
  }
  // Value of the module path variable at SetUp, empty when it was not set.
  std::optional<std::string> saved;
};

TEST_F(ModuleLookup, ModuleOnThePathThenBuiltInLibraryNeverTheExecutable) {
  // Only the second folder gets the module, and under an upper-case name, so the lookup has to
  // pass over the first folder and match the name without regard to case.
  std::filesystem::copy_file(FixturePath("tiny.scr"), folder / "second" / "COMMON_RES.DLL");
  ResourceLocator locator(Path("player"), kBuiltins);

  struct Case {
    const char* what;
    std::string_view type;
    uint32_t id;
    Bytes expected;
  };
  for (const auto& c : {
           Case{"the module's own resource", "#10", 77, ReadBytes(FixturePath("effect.bin"))},
           Case{"the module's document", "DDS", 107, ReadBytes(FixturePath("tiny_document.bin"))},
           Case{"missing from the module: built-in library", "DDS", 6, Of(kBuiltinSprite, 2)},
       }) {
    // The combined lookup: the module file first, then the built-in entry for the same module
    // name.
    auto found = locator.FindModuleResource("common_res.dll", c.type, c.id);
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(*found, c.expected) << c.what;
  }
  // Id 9 is neither in the module file nor in the table, so nothing is returned.
  EXPECT_FALSE(locator.FindModuleResource("common_res.dll", "DDS", 9));
  // The lake entry has an empty module name, so it never answers for a named module.
  EXPECT_FALSE(locator.FindModuleResource("common_res.dll", "DDS", 2))
      << "the player's own lake is not the module's";
  // The two halves, for callers that put a document's own bytes between them.
  EXPECT_EQ(*locator.FindModuleFileResource("common_res.dll", "#10", 77),
            ReadBytes(FixturePath("effect.bin")));
  // This half reads only the file, and id 6 exists only in the built-in table.
  EXPECT_FALSE(locator.FindModuleFileResource("common_res.dll", "DDS", 6));
  EXPECT_EQ(*locator.FindBuiltinModuleResource("common_res.dll", "DDS", 6), Of(kBuiltinSprite, 2));
  // This half reads only the table, and the table has no DDS 107 entry for common_res.dll.
  EXPECT_FALSE(locator.FindBuiltinModuleResource("common_res.dll", "DDS", 107));
  // An empty module name does not reach the executable's built-in entries through this call, even
  // though one matches type and id.
  EXPECT_FALSE(locator.FindBuiltinModuleResource("", "DDS", 107));
}

// Common_Res.dll in the first folder beats common_res.dll in the second despite the case
// difference. Once an exact-case file also appears in that first folder, LocateModule prefers it.
TEST_F(ModuleLookup, FirstFolderWinsAndAnExactNameBeatsOtherCases) {
  WriteBytes(Path("first/Common_Res.dll"), BuildPe(BuildResourceSection({{"#10", 77, {1}}})));
  WriteBytes(Path("second/common_res.dll"), BuildPe(BuildResourceSection({{"#10", 77, {2}}})));
  ResourceLocator locator(Path("player"), kBuiltins);
  EXPECT_EQ(locator.LocateModule("common_res.dll"), Path("first/Common_Res.dll"));
  // Byte 1 shows the data came from the first folder's file.
  EXPECT_EQ(*locator.FindModuleResource("common_res.dll", "#10", 77), Bytes{1});

  WriteBytes(Path("first/common_res.dll"), BuildPe(BuildResourceSection({{"#10", 77, {3}}})));
  // LocateModule searches again after the new file is written, rather than returning the path it
  // found before.
  EXPECT_EQ(locator.LocateModule("common_res.dll"), Path("first/common_res.dll"));
}

// Folders given to SetModuleSearchPath are appended after the variable's folders, never placed
// before them.
TEST_F(ModuleLookup, SettingFoldersComeAfterTheVariable) {
  std::filesystem::create_directories(folder / "setting");
  WriteBytes(Path("setting/common_res.dll"), BuildPe(BuildResourceSection({{"#10", 77, {4}}})));
  ResourceLocator locator(Path("player"), kBuiltins);
  locator.SetModuleSearchPath({Path("setting")});
  // The variable's value yields exactly the two folders, followed by the setting folder.
  EXPECT_EQ(locator.ModuleSearchPath(),
            (std::vector<std::string>{Path("first"), Path("second"), Path("setting")}));
  // Neither variable folder holds the module yet, so the setting folder's copy (byte 4) answers.
  EXPECT_EQ(*locator.FindModuleResource("common_res.dll", "#10", 77), Bytes{4});

  // An earlier folder now holds a copy. Without the cache reset that follows, the module already
  // loaded from the setting folder (byte 4) would keep answering.
  WriteBytes(Path("second/common_res.dll"), BuildPe(BuildResourceSection({{"#10", 77, {5}}})));
  locator.SetModuleSearchPath({Path("setting"), Path("more")});  // a changed path starts a fresh cache
  EXPECT_EQ(*locator.FindModuleResource("common_res.dll", "#10", 77), Bytes{5});
}

// A file that does not parse as a PE is not remembered, so the next lookup reads it again once it
// is valid. A successful load is remembered and keeps answering after the file is deleted.
TEST_F(ModuleLookup, LoadedModulesAreCachedButFailedLoadsAreNot) {
  WriteBytes(Path("first/late.dll"), {'n', 'o', 't', ' ', 'p', 'e'});
  ResourceLocator locator(Path("player"), kBuiltins);
  EXPECT_FALSE(locator.FindModuleResource("late.dll", "DDS", 107));

  WriteBytes(Path("first/late.dll"), BuildPe(BuildResourceSection({{"DDS", 107, {6}}})));
  EXPECT_EQ(*locator.FindModuleResource("late.dll", "DDS", 107), Bytes{6});

  std::filesystem::remove(Path("first/late.dll"));
  EXPECT_EQ(*locator.FindModuleResource("late.dll", "DDS", 107), Bytes{6}) << "served from the cache";
}

// Names with either kind of separator, a "." or ".." component, or an absolute path fail
// IsSafeModuleName. LocateModule and FindModuleResource refuse them too, even though files exist
// under first/sub and beside the folders.
TEST_F(ModuleLookup, NamesWithPathsAreNeverLookedUpOnDisk) {
  std::filesystem::create_directories(folder / "first" / "sub");
  WriteBytes(Path("first/sub/evil.dll"), BuildPe(BuildResourceSection({{"DDS", 107, {6}}})));
  WriteBytes(Path("evil.dll"), BuildPe(BuildResourceSection({{"DDS", 107, {7}}})));
  ResourceLocator locator(Path("player"), kBuiltins);
  for (const char* name : {"sub/evil.dll", "../evil.dll", "..", ".", "sub\\evil.dll", "/etc/passwd"}) {
    EXPECT_FALSE(IsSafeModuleName(name)) << name;
    EXPECT_FALSE(locator.LocateModule(name)) << name;
    EXPECT_FALSE(locator.FindModuleResource(name, "DDS", 107)) << name;
  }
  EXPECT_TRUE(IsSafeModuleName("common_res.dll"));
}

TEST_F(ModuleLookup, PayloadServesBeforeTheBuiltInResources) {
  PackPlayer({{"DDS", 107, {9, 9}}, {"#10", 77, {8}}});
  ResourceLocator locator(Path("packed"), kBuiltins);
  EXPECT_EQ(*locator.FindExecutableResource("DDS", 107), (Bytes{9, 9}));
  // The payload has no DDS 2, so the built-in entry with an empty module name answers.
  EXPECT_EQ(*locator.FindExecutableResource("DDS", 2), Of(kBuiltinLake, 2));
  // An empty module name through FindModuleResource reaches the executable's resources, payload
  // first.
  EXPECT_EQ(*locator.FindModuleResource("", "DDS", 107), (Bytes{9, 9}));
  // The payload also holds #10 77, but a named module is served by its built-in entry and never by
  // the executable.
  EXPECT_EQ(*locator.FindModuleResource("common_res.dll", "#10", 77), Of(kBuiltinEffect, 2))
      << "the built-in library stands in for the module before the executable";
  EXPECT_FALSE(locator.FindModuleResource("other.dll", "#10", 77))
      << "the executable's resources are not a module's";
  EXPECT_FALSE(locator.FindExecutableResource("DDS", 6)) << "module resources are not the executable's";
}

// ReadExecutableDocument hands over DDS 107 with an origin telling where it came from: the packed
// payload if there is one, otherwise the built-in show.
TEST_F(ModuleLookup, ExecutableDocumentComesFromThePayloadOrTheBuiltInShow) {
  PackPlayer({{"DDS", 107, {9, 9}}});
  ResourceLocator packed(Path("packed"), kBuiltins);
  auto fromPayload = ReadExecutableDocument(packed);
  ASSERT_TRUE(fromPayload) << fromPayload.Error();
  EXPECT_EQ(fromPayload->origin, DocumentOrigin::PackedExecutable);
  EXPECT_EQ(fromPayload->bytes, (Bytes{9, 9}));
  // The locator gave its copy away: the show is read from the executable again when asked for again,
  // the other resources stay where they were.
  PackPlayer({{"DDS", 107, {7, 7, 7}}, {"DDS", 5, {5}}});  // what the executable holds now
  // The locator still holds the payload it read at construction, which has no DDS 5.
  EXPECT_FALSE(packed.FindExecutableResource("DDS", 5)) << "other resources come from the copy kept";
  // The document was handed over, so this read goes back to the file and picks up the repacked
  // payload, refreshing the copy the locator keeps.
  auto again = ReadExecutableDocument(packed);
  ASSERT_TRUE(again) << again.Error();
  EXPECT_EQ(again->bytes, (Bytes{7, 7, 7}));
  EXPECT_EQ(*packed.FindExecutableResource("DDS", 107), (Bytes{7, 7, 7}));
  EXPECT_EQ(*packed.FindExecutableResource("DDS", 5), (Bytes{5}));
  ASSERT_TRUE(packed.ExecutablePayload());
  EXPECT_EQ(packed.ExecutablePayload()->Find("DDS", 107)->data, (Bytes{7, 7, 7}))
      << "the payload is whole again";

  ResourceLocator plain(Path("player"), kBuiltins);
  auto builtIn = ReadExecutableDocument(plain);
  ASSERT_TRUE(builtIn) << builtIn.Error();
  EXPECT_EQ(builtIn->origin, DocumentOrigin::BuiltIn);
  EXPECT_EQ(builtIn->bytes, Of(kBuiltinShow, 2));

  // With no payload and an empty built-in table, the error names the type and id that were looked
  // for.
  ResourceLocator bare(Path("player"), {});
  EXPECT_EQ(ReadExecutableDocument(bare).Error(), "no \"DDS\" resource 107 in the running executable");

  Bytes damaged = ReadBytes(Path("packed"));
  // Flips every bit of one byte near the end of the packed file, which the expected error shows is
  // caught by the payload's checksum.
  damaged[damaged.size() - 20] ^= 0xFF;
  WriteBytes(Path("damaged"), damaged);
  ResourceLocator broken(Path("damaged"), kBuiltins);
  EXPECT_EQ(ReadExecutableDocument(broken).Error(),
            "the payload of " + Path("damaged") + " is damaged: checksum mismatch");
  // Single resource lookups pass over the damaged payload, so the built-in show still answers
  // where the document read failed.
  EXPECT_EQ(*broken.FindExecutableResource("DDS", 107), Of(kBuiltinShow, 2));
}

}  // namespace
}  // namespace gk::resources
