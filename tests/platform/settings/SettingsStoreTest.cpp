/*
 * Tests the settings text format, the tree of keys and values it describes, and the file-backed
 * store built on them. FormatSettings and ParseSettings must round-trip a SettingsTree exactly.
 * SettingsKey reads and writes through a SettingsStore bound to one file, and opening a key sees
 * other stores' writes. Corrupt files are moved aside, and anything that is not a file is left
 * alone. WriteFileAtomically must leave either the old file or the new one whole, with no
 * temporary file behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings/SettingsStore.h"
#include "platform/settings/SettingsTestSupport.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

// Keeps its trailing backslash, so subkey paths are built by appending a name; lookups ignore that
// backslash.
constexpr std::string_view kSaverKey = "Software\\Brightvane\\Glimmerkit Maker\\Screensaver\\";

using test::FolderEntries;
using test::ReadText;
using test::WriteText;

class SettingsFileTest : public test::SettingsFolderTest {};

// Covers the largest dword, an empty binary, and a name with a backslash, a tab and a newline. The
// quoted name must be written with its inner quotes escaped, as the text search below checks.
TEST(SettingsFormat, RoundTripKeepsTypesNamesAndOrder) {
  SettingsTree tree;
  ASSERT_TRUE(tree.SetValue(kSaverKey, "AllScreensSame", SettingsValue::Dword(1)));
  ASSERT_TRUE(tree.SetValue(kSaverKey, "\"PicPos\"", SettingsValue::Dword(4294967295u)));
  ASSERT_TRUE(tree.SetValue(std::string(kSaverKey) + "Screen 1", "Adapter ID",
                            SettingsValue::Binary({0x00, 0x11, 0xab, 0xff, 0x7f})));
  ASSERT_TRUE(tree.SetValue(std::string(kSaverKey) + "Screen 1", "Empty", SettingsValue::Binary({})));
  ASSERT_TRUE(tree.SetValue(std::string(kSaverKey) + "Screen 1", "odd \\ name\twith\nescapes",
                            SettingsValue::Dword(0)));

  std::string text = FormatSettings(tree);
  std::string error;
  auto parsed = ParseSettings(text, &error);
  ASSERT_TRUE(parsed) << error << "\n" << text;
  EXPECT_EQ(*parsed, tree);
  EXPECT_NE(text.find("\"\\\"PicPos\\\"\" = dword:4294967295"), std::string::npos) << text;
}

// Lookup ignores case and also leading, doubled and trailing backslashes. Setting a value under
// another spelling overwrites it but keeps the first spelling of both path and name, minus the
// trailing backslash.
TEST(SettingsFormat, PathsAndNamesIgnoreCaseAndTrailingBackslash) {
  SettingsTree tree;
  ASSERT_TRUE(tree.SetValue("Software\\Brightvane\\", "Width", SettingsValue::Dword(800)));
  const SettingsValue* v = tree.FindValue("\\software\\\\BRIGHTVANE", "width");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->AsDword(), 800u);
  ASSERT_TRUE(tree.SetValue("software\\brightvane", "WIDTH", SettingsValue::Dword(1024)));
  ASSERT_EQ(tree.Keys().size(), 1u);
  EXPECT_EQ(tree.Keys()[0].path, "Software\\Brightvane");
  EXPECT_EQ(tree.Keys()[0].values.size(), 1u);
  EXPECT_EQ(tree.Keys()[0].values[0].name, "Width");
  EXPECT_EQ(tree.FindValue("Software\\Brightvane", "Width")->AsDword(), 1024u);
}

// Refused: an empty path, a path of only backslashes, a ']' or newline in a path, and a control
// character in a name. None of them leaves a key behind.
TEST(SettingsFormat, RejectsBadNamesAndPaths) {
  SettingsTree tree;
  EXPECT_FALSE(tree.SetValue("", "x", SettingsValue::Dword(0)));
  EXPECT_FALSE(tree.SetValue("\\\\", "x", SettingsValue::Dword(0)));
  EXPECT_FALSE(tree.SetValue("a]b", "x", SettingsValue::Dword(0)));
  EXPECT_FALSE(tree.SetValue("a\nb", "x", SettingsValue::Dword(0)));
  EXPECT_FALSE(tree.SetValue("a", std::string("bell\a"), SettingsValue::Dword(0)));
  EXPECT_TRUE(tree.Empty());
}

// Comments and blank lines may precede the header, which may end in CRLF. Spaces around '=' are
// free and hex digits take either case. [A\B\] names the same key as [a\b], so only one key
// results.
TEST(SettingsFormat, AcceptsBlankCommentsAndLooseSpacing) {
  const char* text =
      "# hand edited\n"
      "\n"
      "glimmerkit-settings 1\r\n"
      "[a\\b]\n"
      "  \"x\"=dword:7   \n"
      "\"y\"   =   binary:DEADbeef\n"
      "[A\\B\\]\n"
      "\"z\" = dword:0\n";
  std::string error;
  auto tree = ParseSettings(text, &error);
  ASSERT_TRUE(tree) << error;
  EXPECT_EQ(tree->FindValue("a\\b", "x")->AsDword(), 7u);
  EXPECT_EQ(tree->FindValue("a\\b", "y")->data, (std::vector<std::uint8_t>{0xde, 0xad, 0xbe, 0xef}));
  EXPECT_EQ(tree->FindValue("a\\b", "z")->AsDword(), 0u);
  EXPECT_EQ(tree->Keys().size(), 1u);

  // A text with no values needs no header: an empty one gives an empty tree, and one with only a
  // comment and a blank line parses too.
  EXPECT_TRUE(ParseSettings("") && ParseSettings("")->Empty());
  EXPECT_TRUE(ParseSettings("# only a comment\n\n"));
}

// Each refusal must name a line, so the user can find what made the file unreadable.
TEST(SettingsFormat, TextsWithoutTheHeaderAreRefusedWithTheLine) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* why;
  };
  const Case cases[] = {
      {"[a]\n\"x\" = dword:1\n"sv, "header missing"},
      {"glimmerkit-settings 0\n"sv, "no such version"},
      {"glimmerkit-settings one\n"sv, "version not a number"},
      {"glimmerkit-settings 1\0\n"sv, "NUL in the header"},
      {"\x89PNG\r\n\x1a\n"sv, "binary junk"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, &error)) << c.why;
    EXPECT_TRUE(error.starts_with("line ")) << c.why << ": " << error;
  }
}

// An absolute XDG_CONFIG_HOME is used as is. Otherwise, whether null, empty or relative, the path
// falls back to HOME/.config. With neither, the result is an empty path.
TEST(SettingsPath, FollowsXdgConfigHomeThenHome) {
  EXPECT_EQ(SettingsStore::DefaultPath("/x/conf", "/home/u"), fs::path("/x/conf/glimmerkit/settings.ini"));
  EXPECT_EQ(SettingsStore::DefaultPath("", "/home/u"), fs::path("/home/u/.config/glimmerkit/settings.ini"));
  EXPECT_EQ(SettingsStore::DefaultPath(nullptr, "/home/u"),
            fs::path("/home/u/.config/glimmerkit/settings.ini"));
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  EXPECT_EQ(SettingsStore::DefaultPath("rel/conf", "/home/u"),
            fs::path("/home/u/.config/glimmerkit/settings.ini"));
  EXPECT_EQ(SettingsStore::DefaultPath(nullptr, nullptr), fs::path());
}

// A query on a missing file fails and leaves the caller's default; reading never creates the file.
TEST_F(SettingsFileTest, MissingFileReadsDefaultsAndCreatesNothing) {
  SettingsStore store(file);
  SettingsKey key = SettingsKey::Create(store, kSaverKey);
  std::uint32_t picPos = 2;
  EXPECT_FALSE(key.QueryDword("\"PicPos\"", picPos));
  EXPECT_EQ(picPos, 2u);
  EXPECT_FALSE(fs::exists(file));
}

// The first store is scoped so its writes finish before a second store reads the file back. The
// last check shows no temporary file was left beside it.
TEST_F(SettingsFileTest, ValuesRoundTripThroughTheFile) {
  const std::uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  {
    SettingsStore store(file);
    SettingsKey key = SettingsKey::Create(store, kSaverKey);
    ASSERT_TRUE(key.SetDword("\"PicPos\"", 1));
    ASSERT_TRUE(key.SetDword("AllScreensSame", 1));
    SettingsKey screen = key.CreateSubKey("Screen 2");
    ASSERT_TRUE(screen.SetBinary("Adapter ID", guid));
    ASSERT_TRUE(screen.SetDword("Width", 1280));
  }
  SettingsStore again(file);
  SettingsKey key = SettingsKey::Create(again, kSaverKey);
  std::uint32_t picPos = 2, same = 0, width = 0;
  EXPECT_TRUE(key.QueryDword("\"PicPos\"", picPos));
  EXPECT_TRUE(key.QueryDword("AllScreensSame", same));
  EXPECT_EQ(picPos, 1u);
  EXPECT_EQ(same, 1u);
  // The name without its quotes is a different value.
  std::uint32_t unquoted = 9;
  EXPECT_FALSE(key.QueryDword("PicPos", unquoted));
  EXPECT_EQ(unquoted, 9u);

  SettingsKey screen = key.CreateSubKey("Screen 2");
  std::uint8_t id[16] = {};
  EXPECT_TRUE(screen.QueryBinary("Adapter ID", id));
  EXPECT_TRUE(std::equal(std::begin(id), std::end(id), std::begin(guid)));
  EXPECT_TRUE(screen.QueryDword("Width", width));
  EXPECT_EQ(width, 1280u);
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"settings.ini"});
}

// QueryDword accepts a binary value of exactly four bytes, read low byte first: 78 56 34 12 gives
// 0x12345678. Three bytes are refused, and refused queries leave the buffer as it was. QueryValue
// into a larger buffer reports the true size, 4.
TEST_F(SettingsFileTest, QueriesOfTheWrongSizeKeepTheDefault) {
  SettingsStore store(file);
  SettingsKey key = SettingsKey::Create(store, kSaverKey);
  const std::uint8_t three[3] = {1, 2, 3};
  const std::uint8_t four[4] = {0x78, 0x56, 0x34, 0x12};
  ASSERT_TRUE(key.SetBinary("Three", three));
  ASSERT_TRUE(key.SetBinary("Four", four));
  ASSERT_TRUE(key.SetDword("Dword", 5));

  std::uint32_t value = 42;
  EXPECT_FALSE(key.QueryDword("Three", value));
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(key.QueryDword("Four", value));  // four raw bytes read as a DWORD, as the registry would
  EXPECT_EQ(value, 0x12345678u);

  std::uint8_t guid[16];
  std::fill(std::begin(guid), std::end(guid), 0xee);
  EXPECT_FALSE(key.QueryBinary("Dword", guid));
  EXPECT_EQ(guid[0], 0xee);
  std::uint8_t small[2] = {9, 9};
  EXPECT_FALSE(key.QueryValue("Dword", small));
  EXPECT_EQ(small[0], 9);
  std::uint8_t big[8] = {};
  std::size_t size = 0;
  EXPECT_TRUE(key.QueryValue("Dword", big, &size));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(big[0], 5);
}

// Two stores on one file, as a dialog and a saver would have. Each SettingsKey::Create reloads, so
// the saver sees the dialog's 30, and its own later write does not erase it.
TEST_F(SettingsFileTest, OpeningAKeySeesWritesOfAnotherStore) {
  SettingsStore dialog(file), saver(file);
  SettingsKey saverKey = SettingsKey::Create(saver, kSaverKey);
  SettingsKey::Create(dialog, kSaverKey).SetDword("\"SoundVolume\"", 30);
  std::uint32_t volume = 100;
  EXPECT_TRUE(SettingsKey::Create(saver, kSaverKey).QueryDword("\"SoundVolume\"", volume));
  EXPECT_EQ(volume, 30u);
  // A later write by the saver keeps the dialog's value, since opening reloaded the file.
  SettingsKey::Create(saver, kSaverKey).SetDword("\"MuteSound\"", 1);
  std::uint32_t check = 0;
  EXPECT_TRUE(SettingsKey::Create(dialog, kSaverKey).QueryDword("\"SoundVolume\"", check));
  EXPECT_EQ(check, 30u);
}

TEST_F(SettingsFileTest, CorruptFileIsKeptAsideAndReadsAsDefaults) {
  const std::string junk = "\n[a]\n\"x\" = dword:banana\n";
  WriteText(file, junk);
  SettingsStore store(file);
  SettingsLoadResult result = store.Load();
  EXPECT_EQ(result.status, SettingsLoadStatus::Corrupt);
  EXPECT_NE(result.error.find("line 2"), std::string::npos) << result.error;
  ASSERT_FALSE(result.keptAsidePath.empty());
  EXPECT_TRUE(result.keptAsidePath.filename().string().starts_with("settings.ini.corrupt-"));
  EXPECT_EQ(ReadText(result.keptAsidePath), junk);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(store.Tree().Empty());

  // Writing afterwards makes a fresh file and leaves the kept copy alone.
  SettingsKey key = SettingsKey::Create(store, kSaverKey);
  ASSERT_TRUE(key.SetDword("\"PicPos\"", 0));
  EXPECT_EQ(ReadText(result.keptAsidePath), junk);
  EXPECT_EQ(SettingsStore(file).Load().status, SettingsLoadStatus::Loaded);
}

// The second corruption must get its own kept copy rather than overwrite the first, even moments
// later.
TEST_F(SettingsFileTest, TwoCorruptionsInOneSecondKeepBothCopies) {
  WriteText(file, "first junk");
  SettingsStore store(file);
  fs::path first = store.Load().keptAsidePath;
  WriteText(file, "second junk");
  fs::path second = store.Load().keptAsidePath;
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadText(first), "first junk");
  EXPECT_EQ(ReadText(second), "second junk");
}

// A folder in the file's place makes Load report Unreadable. Writes then fail without touching the
// folder or leaving a file beside it.
TEST_F(SettingsFileTest, SomethingElseInThePlaceOfTheFileIsNeverReplaced) {
  fs::create_directories(file);  // a folder named settings.ini
  SettingsStore store(file);
  EXPECT_EQ(store.Load().status, SettingsLoadStatus::Unreadable);
  SettingsKey key = SettingsKey::Create(store, kSaverKey);
  EXPECT_FALSE(key.SetDword("\"PicPos\"", 1));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"settings.ini"});
}

// The 5000-byte file becomes exactly "short", with no old tail, so the file is replaced whole
// rather than written over in place.
TEST_F(SettingsFileTest, AtomicWriteReplacesTheWholeFile) {
  WriteText(file, std::string(5000, 'x'));
  ASSERT_TRUE(WriteFileAtomically(file, "short"));
  EXPECT_EQ(ReadText(file), "short");
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"settings.ini"});
}

TEST_F(SettingsFileTest, FailedRenameLeavesNoTemporaryFile) {
  fs::path target = folder / "glimmerkit" / "taken";
  fs::create_directories(target / "inside");  // rename() cannot replace a non-empty folder
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, "data", &error));
  EXPECT_FALSE(error.empty());
  // Only the folder remains, so the temporary file was removed after the rename failed.
  EXPECT_EQ(FolderEntries(folder / "glimmerkit"), std::vector<std::string>{"taken"});
}

TEST_F(SettingsFileTest, WriteCutShortLeavesTheOldFileWhole) {
  const std::string old = "glimmerkit-settings 1\n[a]\n\"x\" = dword:1\n";
  WriteText(file, old);

  // Limit the size of any file this process writes, so that the write of the new contents fails halfway.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the size limit raises SIGXFSZ, whose default action ends the process; ignoring it
  // makes the write call return an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // A 64-byte soft limit is far below the 4096 bytes written next, so the new contents cannot be
  // completed.
  limited.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string error;
  bool written = WriteFileAtomically(file, std::string(4096, 'y'), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find("write"), std::string::npos) << error;
  EXPECT_EQ(ReadText(file), old);
  EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"settings.ini"});
}

// A batch holds writes until it is destroyed, so the file does not exist inside the scope. Both
// values, from two opened keys, appear together once the batch ends.
TEST_F(SettingsFileTest, ABatchWritesItsValuesOnceAtTheEnd) {
  SettingsStore store(file);
  {
    SettingsWriteBatch batch(store);
    SettingsKey key = SettingsKey::Create(store, kSaverKey);
    ASSERT_TRUE(key.SetDword("AllScreensSame", 1));
    // Opening a key inside the batch must not drop the values not yet written.
    SettingsKey again = SettingsKey::Create(store, kSaverKey);
    ASSERT_TRUE(again.CreateSubKey("Screen 1").SetDword("Width", 800));
    EXPECT_FALSE(fs::exists(file));
  }
  SettingsStore reader(file);
  ASSERT_EQ(reader.Load().status, SettingsLoadStatus::Loaded);
  EXPECT_EQ(reader.Tree().FindValue(kSaverKey, "AllScreensSame")->AsDword(), 1u);
  EXPECT_EQ(reader.Tree().FindValue(std::string(kSaverKey) + "Screen 1", "Width")->AsDword(), 800u);
}

}  // namespace
}  // namespace gk
