// A settings file that is partly wrong, of a later format, or kept behind a symbolic link: what can be
// read is read, the rest falls back alone, nothing the user had is lost, and a link stays a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings/SettingsStore.h"
#include "platform/settings/SettingsTestSupport.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

// Same path as the bracketed key in the texts below, so values read and written through it land in
// the key those texts define.
constexpr std::string_view kKey = "Software\\Brightvane\\Glimmerkit Maker\\Screensaver";

using test::ReadText;
using test::WriteText;

// Each case makes one value line unreadable. The parser must still return a tree, keep the values
// on both sides of it, drop x, and leave exactly one note that names the line and contains the
// case's reason.
TEST(SettingsFallback, ABadLineIsLeftOutAloneAndTheRestIsRead) {
  using namespace std::string_view_literals;
  // Each text: a good value before and after one line that cannot be read.
  struct Case {
    std::string_view bad;
    const char* why;  // part of the note on the line
  };
  // The sv suffix keeps the trailing NUL in the last case; as a plain C string it would end before
  // it. The repeated Before is the duplicate, and the check below shows the first value 1 wins.
  const Case cases[] = {
      {"\"x\" = dword:4294967296"sv, "from 0 to 4294967295"},
      {"\"x\" = dword:-1"sv, "from 0 to 4294967295"},
      {"\"x\" = dword:"sv, "from 0 to 4294967295"},
      {"\"x\" = dword:12abc"sv, "from 0 to 4294967295"},
      {"\"x\" = binary:abc"sv, "odd number"},
      {"\"x\" = binary:zz"sv, "not a hex digit"},
      {"\"x\" = string:hello"sv, "neither dword: nor binary:"},
      {"\"x\" dword:1"sv, "expected '='"},
      {"x = dword:1"sv, "unrecognised line"},
      {"\"x = dword:1"sv, "without a closing quote"},
      {"\"x\\q\" = dword:1"sv, "unknown escape"},
      {"\"Before\" = dword:9"sv, "given twice"},
      {"garbage"sv, "unrecognised line"},
      {"\"x\" = dword:1\0"sv, "NUL"},
  };
  for (const auto& c : cases) {
    std::string text = "glimmerkit-settings 1\n[a]\n\"Before\" = dword:1\n";
    text += c.bad;
    text += "\n\"After\" = dword:2\n";
    std::string error;
    SettingsParseNotes notes;
    auto tree = ParseSettings(text, &error, &notes);
    ASSERT_TRUE(tree) << c.why << ": " << error;
    EXPECT_EQ(tree->FindValue("a", "Before")->AsDword(), 1u) << c.why;
    ASSERT_TRUE(tree->FindValue("a", "After")) << c.why;
    EXPECT_EQ(tree->FindValue("a", "After")->AsDword(), 2u) << c.why;
    EXPECT_FALSE(tree->FindValue("a", "x")) << c.why;
    ASSERT_EQ(notes.skipped.size(), 1u) << c.why;
    EXPECT_TRUE(notes.skipped[0].starts_with("line 4: ")) << notes.skipped[0];
    EXPECT_NE(notes.skipped[0].find(c.why), std::string::npos) << notes.skipped[0];
  }

  // A key line that cannot be read takes its values with it; the next key is read.
  SettingsParseNotes notes;
  auto tree =
      ParseSettings("glimmerkit-settings 1\n\"early\" = dword:1\n[a\n\"x\" = dword:1\n[b]\n\"y\" = dword:3\n",
                    nullptr, &notes);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Keys().size(), 1u);
  EXPECT_EQ(tree->FindValue("b", "y")->AsDword(), 3u);
  EXPECT_EQ(notes.skipped, (std::vector<std::string>{"line 2: value before the first key",
                                                     "line 3: key line without a closing bracket"}));
}

// A version 3 header is accepted and reported in notes.version. The string value and the brace
// line are skipped as two notes, while the dword and binary values are read.
TEST(SettingsFallback, ALaterFormatIsReadForTheValuesThisOneKnows) {
  SettingsParseNotes notes;
  auto tree = ParseSettings(
      "glimmerkit-settings 3\n[a]\n\"x\" = dword:5\n\"name\" = string:Sea\n{some new thing}\n\"y\" = "
      "binary:01\n",
      nullptr, &notes);
  ASSERT_TRUE(tree);
  EXPECT_EQ(notes.version, 3);
  EXPECT_EQ(tree->FindValue("a", "x")->AsDword(), 5u);
  EXPECT_EQ(tree->FindValue("a", "y")->data, std::vector<std::uint8_t>{1});
  EXPECT_FALSE(tree->FindValue("a", "name"));
  EXPECT_EQ(notes.skipped.size(), 2u);
}

class SettingsFileFallback : public test::SettingsFolderTest {
 protected:
  static std::vector<std::string> Entries(const fs::path& where) { return test::FolderEntries(where); }
};

// A file with one skipped line, either an out-of-range dword under version 1 or an unknown string
// type under version 2, loads with one note and is left untouched by Load. The first write saves
// the original aside under a corrupt- or newer- name before replacing it, so the new file loads
// with no notes.
TEST_F(SettingsFileFallback, AFileWithLinesLeftOutIsKeptAsItWasBeforeTheFirstWrite) {
  struct Case {
    std::string text;
    const char* keptAs;
  };
  const std::string good =
      "[Software\\Brightvane\\Glimmerkit Maker\\Screensaver]\n\"\\\"PicPos\\\"\" = dword:1\n";
  for (const Case& c :
       {Case{"glimmerkit-settings 1\n" + good + "\"\\\"SoundVolume\\\"\" = dword:99999999999\n",
             "settings.ini.corrupt-"},
        Case{"glimmerkit-settings 2\n" + good + "\"Theme\" = string:dark\n", "settings.ini.newer-"}}) {
    // Each case starts with an empty folder, so copies kept by the previous case do not change the
    // count of two entries.
    fs::remove_all(folder);
    WriteText(file, c.text);
    SettingsStore store(file);
    SettingsLoadResult loaded = store.Load();
    EXPECT_EQ(loaded.status, SettingsLoadStatus::Loaded);
    EXPECT_EQ(loaded.skipped.size(), 1u);
    EXPECT_EQ(ReadText(file), c.text);  // reading changes nothing

    SettingsKey key = SettingsKey::Create(store, kKey);
    // Starts at 2 so that reading 1 proves the value came from the file.
    std::uint32_t position = 2;
    EXPECT_TRUE(key.QueryDword("\"PicPos\"", position));
    EXPECT_EQ(position, 1u);
    ASSERT_TRUE(key.SetDword("\"MuteSound\"", 1)) << store.LastError();

    const auto entries = Entries(file.parent_path());
    // The rewritten file plus the one copy kept aside.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[1].starts_with(c.keptAs)) << entries[1];
    EXPECT_EQ(ReadText(file.parent_path() / entries[1]), c.text);
    SettingsStore again(file);
    EXPECT_EQ(again.Load().skipped.size(), 0u);
    EXPECT_EQ(again.Tree().FindValue(kKey, "\"PicPos\"")->AsDword(), 1u);
    EXPECT_EQ(again.Tree().FindValue(kKey, "\"MuteSound\"")->AsDword(), 1u);
    // Later writes keep no more copies.
    ASSERT_TRUE(SettingsKey::Create(store, kKey).SetDword("\"MuteSound\"", 0));
    EXPECT_EQ(Entries(file.parent_path()).size(), 2u);
  }
}

// The link is relative, and read_symlink below checks that its text is unchanged after the write.
// The data lands in the dotfiles copy, and neither folder gains an extra file.
TEST_F(SettingsFileFallback, WritesGoThroughASymbolicLinkToItsTarget) {
  // A dotfiles layout: the settings file lives in a repository, linked into place (relative link).
  const fs::path dotfiles = folder / "dotfiles" / "settings.ini";
  WriteText(dotfiles, "glimmerkit-settings 1\n[a]\n\"x\" = dword:1\n");
  fs::create_directories(file.parent_path());
  fs::create_symlink(fs::path("..") / "dotfiles" / "settings.ini", file);

  SettingsStore store(file);
  ASSERT_EQ(store.Load().status, SettingsLoadStatus::Loaded);
  ASSERT_TRUE(SettingsKey::Create(store, "a").SetDword("y", 2)) << store.LastError();
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), fs::path("..") / "dotfiles" / "settings.ini");
  SettingsStore target(dotfiles);
  ASSERT_EQ(target.Load().status, SettingsLoadStatus::Loaded);
  EXPECT_EQ(target.Tree().FindValue("a", "x")->AsDword(), 1u);
  EXPECT_EQ(target.Tree().FindValue("a", "y")->AsDword(), 2u);
  EXPECT_EQ(Entries(file.parent_path()), std::vector<std::string>{"settings.ini"});
  EXPECT_EQ(Entries(dotfiles.parent_path()), std::vector<std::string>{"settings.ini"});

  // A link to a file not made yet: the file is made where the link leads.
  fs::remove(dotfiles);
  SettingsStore fresh(file);
  EXPECT_EQ(fresh.Load().status, SettingsLoadStatus::Missing);
  ASSERT_TRUE(SettingsKey::Create(fresh, "a").SetDword("z", 3)) << fresh.LastError();
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_TRUE(fs::is_regular_file(dotfiles));
}

TEST_F(SettingsFileFallback, AFailedWriteNamesTheFileAndTheReason) {
  fs::create_directories(file);  // a folder where the file should be
  // Removing the empty folder and recreating it with a child leaves a non-empty folder at the
  // file's path, which a rename cannot replace.
  fs::remove(file);
  fs::create_directories(file / "inside");
  SettingsStore store(file);
  store.Load();
  EXPECT_FALSE(SettingsKey::Create(store, "a").SetDword("x", 1));
  EXPECT_TRUE(store.LastError().starts_with(file.string())) << store.LastError();
  // More than four characters beyond the path must follow it, so the message carries a reason and
  // not just the file name.
  EXPECT_GT(store.LastError().size(), file.string().size() + 4) << store.LastError();
}

}  // namespace
}  // namespace gk
