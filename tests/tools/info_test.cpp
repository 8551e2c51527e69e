// glimmerkit-tool info on real files: a show document, and files that are not shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/tool_run.h"

namespace {

using ToolRun = gk::test::ToolResult;
using gk::test::RunTool;

// Points at the three-slide demo show, whose exact listing the tests below check.
std::string Demo() {
  return std::string(GK_TEST_FIXTURES) + "/../../assets/demo/demo.show";
}

// Creates the output folder if needed, overwrites any earlier file of that name and returns its
// full path.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(GK_TEST_OUTPUT) + "/" + name;
  std::filesystem::create_directories(GK_TEST_OUTPUT);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(InfoCommandTest, ListsSlidesScenesAndResources) {
  ToolRun run = RunTool("info " + Demo());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("header: \"VNT v 4.0.0\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("slides: 3"), std::string::npos);
  // Slide timing is listed as fade in, show and fade out in seconds, matching the 1 + 4 + 1 s
  // slides.
  EXPECT_NE(run.out.find("slide 1 \"Slide 1\" v4: fade in 1 s, show 4 s, fade out 1 s"), std::string::npos);
  EXPECT_NE(run.out.find("scene QX_2D_Light v3, picture C:\\Demo\\sea.png @1700000100, camera on"),
            std::string::npos);
  EXPECT_NE(run.out.find("audio files: 0"), std::string::npos);
  // An image resource is listed by module and id with its record count and byte size.
  EXPECT_NE(run.out.find("image common_res.dll #6: 1 record(s), 68 bytes"), std::string::npos);
  // A good file writes nothing to stderr.
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST(InfoCommandTest, BadFilesGiveOneLineAndExitOne) {
  std::ifstream demo(Demo(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
  // The demo must be large enough that cutting it in half really cuts into its content.
  ASSERT_GT(bytes.size(), 1000u);
  const std::pair<const char*, std::string> files[] = {
      {"empty.show", ""},
      {"text.show", "this is not a show"},
      {"truncated.show", bytes.substr(0, bytes.size() / 2)},
  };
  for (const auto& [name, content] : files) {
    ToolRun run = RunTool("info " + WriteFile(name, content));
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_FALSE(run.err.empty()) << name;
    // The first newline must be the last character, so stderr holds exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << name << ": " << run.err;
    // A file that fails to read prints no partial listing.
    EXPECT_TRUE(run.out.empty()) << name;
  }
  // A path that does not exist also exits 1, but only a non-empty message is required.
  ToolRun missing = RunTool("info /nonexistent/show.scr");
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(missing.err.empty());
}

TEST(InfoCommandTest, ReportsBytesAfterTheResourceTable) {
  std::ifstream demo(Demo(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
  // Appending "xyz" leaves the show readable and adds 3 bytes that start where the original file
  // ended.
  ToolRun run = RunTool("info " + WriteFile("trailing.show", bytes + "xyz"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("slides: 3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("after the resource table: 3 bytes at offset " + std::to_string(bytes.size()) +
                         " (not read)"),
            std::string::npos)
      << run.out;
  // An unmodified demo has nothing after its resource table, so the note must be absent.
  EXPECT_EQ(RunTool("info " + Demo()).out.find("after the resource table"), std::string::npos);
}

TEST(InfoCommandTest, UsageErrors) {
  // Giving no file is a usage error and exits 2, while --help exits 0 and prints the usage line on
  // stdout.
  EXPECT_EQ(RunTool("info").status, 2);
  ToolRun help = RunTool("info --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: glimmerkit-tool info FILE"), std::string::npos);
}

}  // namespace
