/*
 * Checks the command-line readers against tables of inputs and expected results. ReadCommandLine
 * takes the classic single string and picks a run mode from the first switch and a parent window
 * from the number after it. ParseWindowId strictly parses one window id. ParseCommandLine takes
 * split arguments plus the host's window variable, handles host words and settings options, and
 * reports bad input as a non-empty error. Each row prints its input on failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"

namespace gk {
namespace {

// One classic row: the whole command line, the run mode it must give, and the parent window (0
// when none is taken).
struct ClassicCase {
  const char* commandLine;
  RunMode mode;
  WindowId parent;
};

class ClassicCommandLine : public ::testing::TestWithParam<ClassicCase> {};

TEST_P(ClassicCommandLine, SelectsModeAndParent) {
  const ClassicCase& c = GetParam();
  CommandLine result = ReadCommandLine(c.commandLine);
  EXPECT_EQ(result.runMode, c.mode) << c.commandLine;
  EXPECT_EQ(result.parentWindow, c.parent) << c.commandLine;
  // The window source follows from the parent alone: Switch when a nonzero window was read and
  // None otherwise, so "/c" with no number gives None.
  EXPECT_EQ(result.windowSource, c.parent ? WindowSource::Switch : WindowSource::None) << c.commandLine;
}

// The classic reader is lenient. Switches are case-insensitive and start with / or -, and the
// number may follow a space, a colon or nothing. Leading non-digits are skipped and trailing
// letters dropped. A value above 536870911, or one too long to fit, gives 0. Words without a
// switch are passed over, a dash inside a later word still starts a switch, and an unlisted letter
// such as x selects Saver.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassicCommandLine,
    ::testing::Values(
        ClassicCase{"", RunMode::Config, 0}, ClassicCase{"saver.scr", RunMode::Config, 0},
        ClassicCase{"saver.scr ", RunMode::Config, 0},
        ClassicCase{"\"C:\\Program Files\\saver.scr\" /p 1234", RunMode::Preview, 1234},
        ClassicCase{"\"C:\\Program Files\\saver.scr\"/p 1234", RunMode::Preview, 1234},
        ClassicCase{"\"C:\\Program Files\\saver /s", RunMode::Config, 0},  // unclosed quote eats the line
        ClassicCase{"saver.scr /c:5678", RunMode::Config, 5678},
        ClassicCase{"saver.scr /c", RunMode::Config, 0}, ClassicCase{"saver.scr -S", RunMode::Saver, 0},
        ClassicCase{"saver.scr /s", RunMode::Saver, 0}, ClassicCase{"saver.scr /x", RunMode::Saver, 0},
        ClassicCase{"saver.scr /", RunMode::Config, 0}, ClassicCase{"saver.scr -", RunMode::Config, 0},
        ClassicCase{"saver.scr /p", RunMode::Preview, 0},
        ClassicCase{"saver.scr /p 1234", RunMode::Preview, 1234},
        ClassicCase{"saver.scr /p:1234", RunMode::Preview, 1234},
        ClassicCase{"saver.scr /P1234", RunMode::Preview, 1234},
        ClassicCase{"saver.scr /p window 77 88", RunMode::Preview, 77},
        ClassicCase{"saver.scr /p -5", RunMode::Preview, 5},
        ClassicCase{"saver.scr /p 12abc", RunMode::Preview, 12},
        ClassicCase{"saver.scr /p 0", RunMode::Preview, 0},
        ClassicCase{"saver.scr /p 0x1a00005", RunMode::Preview, 0x1a00005},
        ClassicCase{"saver.scr /p 0x", RunMode::Preview, 0},
        ClassicCase{"saver.scr /p 0x20000000", RunMode::Preview, 0},  // beyond any X11 window id
        ClassicCase{"saver.scr /p 536870911", RunMode::Preview, 0x1FFFFFFF},
        ClassicCase{"saver.scr /p 536870912", RunMode::Preview, 0},
        ClassicCase{"saver.scr /p 99999999999999999999999999", RunMode::Preview, 0},
        ClassicCase{"saver.scr /a 42", RunMode::SetPassword, 42},
        ClassicCase{"saver.scr /A", RunMode::SetPassword, 0}, ClassicCase{"saver.scr /t", RunMode::Test, 0},
        ClassicCase{"saver.scr /t 1234", RunMode::Test, 0},  // only /c, /p and /a take a window
        ClassicCase{"saver.scr /r", RunMode::NoAction, 0}, ClassicCase{"saver.scr /n", RunMode::Prompt, 0},
        ClassicCase{"saver.scr /s /p 1234", RunMode::Saver, 0},  // only the first switch counts
        ClassicCase{"saver.scr garbage /p 7", RunMode::Preview, 7},
        ClassicCase{"my-saver.scr /s", RunMode::Saver, 0},  // a dash inside the program name is skipped
        ClassicCase{"saver.scr my-thing", RunMode::Test, 0}));

// Unlike the classic reader, ParseWindowId takes only the whole text as one number: decimal, or
// hex with 0x in either case, from 1 to 0x1FFFFFFF. A sign, a leading space, trailing letters, a
// bare 0x, zero, or anything above the limit gives no id.
TEST(WindowId, DecimalAndHexWithinTheX11Range) {
  struct Case {
    const char* text;
    std::optional<WindowId> id;
  };
  const Case cases[] = {
      {"1234", 1234},
      {"0x1a00005", 0x1a00005},
      {"0X1A", 0x1a},
      {"536870911", 0x1FFFFFFF},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"12abc", std::nullopt},
      {"0x", std::nullopt},
      {"0xg", std::nullopt},
      {" 12", std::nullopt},
      {"536870912", std::nullopt},
      {"4294967296", std::nullopt},
      {"184467440737095516170", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << c.text;
}

// One host row: the split arguments, the host's variable (null when unset), the expected run mode,
// parent window and window source, and whether only an error is expected.
struct HostCase {
  std::vector<std::string_view> arguments;
  const char* environment;
  CommandLine expected;
  bool error;
};

class HostCommandLine : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCommandLine, ParsesHostOptionsBeforeClassicSwitches) {
  const HostCase& c = GetParam();
  CommandLineResult result = ParseCommandLine(c.arguments, c.environment);
  std::string shown;
  for (auto a : c.arguments) shown += std::string(a) + " ";
  if (c.error) {
    EXPECT_FALSE(result.error.empty()) << shown;
    return;
  }
  EXPECT_TRUE(result.error.empty()) << shown << ": " << result.error;
  EXPECT_EQ(result.commandLine.runMode, c.expected.runMode) << shown;
  EXPECT_EQ(result.commandLine.parentWindow, c.expected.parentWindow) << shown;
  EXPECT_EQ(result.commandLine.windowSource, c.expected.windowSource) << shown;
}

// -root takes the window from the host's variable when it is set and otherwise means the root
// window; a set but unreadable variable is an error. Only the exact word counts, so -rooted falls
// back to the classic r. -window-id wins over -root and /s and needs a valid nonzero id. A classic
// switch wins over the variable alone and then ignores a bad one.
INSTANTIATE_TEST_SUITE_P(
    Table, HostCommandLine,
    ::testing::Values(
        HostCase{{}, nullptr, {RunMode::Config, 0, WindowSource::None}, false},
        HostCase{{"/s"}, nullptr, {RunMode::Saver, 0, WindowSource::None}, false},
        HostCase{{"/p", "1234"}, nullptr, {RunMode::Preview, 1234, WindowSource::Switch}, false},
        HostCase{{"/c:5678"}, nullptr, {RunMode::Config, 5678, WindowSource::Switch}, false},
        // -root is a word of its own, not /r.
        HostCase{{"-root"}, nullptr, {RunMode::Preview, 0, WindowSource::Root}, false},
        HostCase{{"--root"}, nullptr, {RunMode::Preview, 0, WindowSource::Root}, false},
        HostCase{{"-root"}, "0x3c00007", {RunMode::Preview, 0x3c00007, WindowSource::Environment}, false},
        HostCase{{"-root"}, "62914567", {RunMode::Preview, 62914567, WindowSource::Environment}, false},
        HostCase{{"-root"}, "junk", {}, true}, HostCase{{"-root"}, "", {}, true},
        HostCase{{"-r"}, nullptr, {RunMode::NoAction, 0, WindowSource::None}, false},
        HostCase{{"-rooted"}, nullptr, {RunMode::NoAction, 0, WindowSource::None}, false},
        HostCase{{"-window-id", "0x400001"},
                 nullptr,
                 {RunMode::Preview, 0x400001, WindowSource::WindowIdArg},
                 false},
        HostCase{{"--window-id", "77"}, nullptr, {RunMode::Preview, 77, WindowSource::WindowIdArg}, false},
        HostCase{
            {"-root", "-window-id", "77"}, "88", {RunMode::Preview, 77, WindowSource::WindowIdArg}, false},
        HostCase{
            {"/s", "-window-id", "77"}, nullptr, {RunMode::Preview, 77, WindowSource::WindowIdArg}, false},
        HostCase{{"-window-id"}, nullptr, {}, true}, HostCase{{"-window-id", "abc"}, nullptr, {}, true},
        HostCase{{"-window-id", "0"}, nullptr, {}, true},
        HostCase{{"-window-id", "99999999999"}, nullptr, {}, true},
        HostCase{{"-window-id", "-5"}, nullptr, {}, true},
        // The host's variable alone: draw into that window; a classic switch wins over it.
        HostCase{{}, "0x3c00007", {RunMode::Preview, 0x3c00007, WindowSource::Environment}, false},
        HostCase{{}, "nonsense", {}, true},
        HostCase{{"/c"}, "0x3c00007", {RunMode::Config, 0, WindowSource::None}, false},
        HostCase{{"/s"}, "nonsense", {RunMode::Saver, 0, WindowSource::None}, false}));

// Settings options are removed wherever they stand, and the rest is read by the other rules.
// Overrides are picture position, volume, mute and frame rate, with {} for not given. Values must
// be whole decimal numbers in range (volume 0 to 100, fps 0 to 240); a missing value or an unknown
// option is an error even after a classic switch.
TEST(SettingOptions, AreTakenOutBeforeTheOtherRulesAndCheckedWhole) {
  struct Case {
    std::vector<std::string_view> arguments;
    SettingOverrides overrides;
    RunMode mode;
    bool error;
  };
  const std::vector<Case> cases = {
      {{"-root", "--picture-position", "fit", "--volume", "40", "--mute"},
       {kPictureFit, 40, true, {}},
       RunMode::Preview,
       false},
      {{"--picture-position", "stretch", "/s"}, {kPictureStretch, {}, {}, {}}, RunMode::Saver, false},
      {{"/s", "--no-mute", "--volume", "0"}, {{}, 0, false, {}}, RunMode::Saver, false},
      {{"--picture-position", "fill"}, {kPictureFill, {}, {}, {}}, RunMode::Config, false},
      {{"--picture-position"}, {}, RunMode::Config, true},
      {{"--picture-position", "centre"}, {}, RunMode::Config, true},
      {{"--volume", "101"}, {}, RunMode::Config, true},
      {{"--volume", "-1"}, {}, RunMode::Config, true},
      {{"--volume", "0x10"}, {}, RunMode::Config, true},
      {{"--volume", "5%"}, {}, RunMode::Config, true},
      {{"/s", "--fullscreen"}, {}, RunMode::Config, true},
      {{"/s", "--fps", "60"}, {{}, {}, {}, 60u}, RunMode::Saver, false},
      {{"--fps", "0", "/t"}, {{}, {}, {}, 0u}, RunMode::Test, false},
      {{"--fps", "240"}, {{}, {}, {}, 240u}, RunMode::Config, false},
      {{"--fps", "241"}, {}, RunMode::Config, true},
      {{"--fps"}, {}, RunMode::Config, true},
      {{"--fps", "-1"}, {}, RunMode::Config, true},
      {{"--fps", "0x3c"}, {}, RunMode::Config, true},
      {{"--fps", "60fps"}, {}, RunMode::Config, true},
      {{"--version2"}, {}, RunMode::Config, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto a : c.arguments) shown += std::string(a) + " ";
    const CommandLineResult result = ParseCommandLine(c.arguments, nullptr);
    EXPECT_EQ(!result.error.empty(), c.error) << shown << result.error;
    // In an error row, the mode and overrides are not compared.
    if (c.error) continue;
    EXPECT_EQ(result.overrides, c.overrides) << shown;
    EXPECT_EQ(result.commandLine.runMode, c.mode) << shown;
  }
  // The settings options alone, with the host's variable: still a run in the host's window.
  const std::vector<std::string_view> hostOnly = {"--volume", "50"};
  EXPECT_EQ(ParseCommandLine(hostOnly, "0x3c00007").commandLine.windowSource, WindowSource::Environment);
}

}  // namespace
}  // namespace gk
