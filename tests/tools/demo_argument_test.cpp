// "--demo" in the commands that read a show: info and dump read the built-in demo show as render does.
#include <gtest/gtest.h>

#include <string>

#include "tools/tool_run.h"

namespace {

using gk::test::RunTool;
using ToolRun = gk::test::ToolResult;

std::string DemoFile() {
  return std::string(GK_TEST_FIXTURES) + "/../../assets/shows/demo/demo.show";
}

TEST(DemoArgumentTest, InfoAndDumpReadTheBuiltInDemoAsItsFileReads) {
  ToolRun info = RunTool("info --demo");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out.rfind("demo: the built-in show", 0), 0u) << info.out;
  ToolRun file = RunTool("info " + DemoFile());
  ASSERT_EQ(file.status, 0) << file.err;
  // Past the first line (which names where the show came from) the two listings are the same.
  EXPECT_EQ(info.out.substr(info.out.find('\n')), file.out.substr(file.out.find('\n')));

  ToolRun dump = RunTool("dump --demo");
  ASSERT_EQ(dump.status, 0) << dump.err;
  ToolRun dumpFile = RunTool("dump " + DemoFile());
  ASSERT_EQ(dumpFile.status, 0) << dumpFile.err;
  EXPECT_EQ(dump.out, dumpFile.out);
}

TEST(DemoArgumentTest, DemoTakesThePlaceOfTheShowAndIsNotGivenWithOne) {
  EXPECT_EQ(RunTool("dump --demo " + DemoFile()).status, 2);
  EXPECT_EQ(RunTool("dump --demo --demo").status, 2);
  EXPECT_EQ(RunTool("info --demo " + DemoFile()).status, 2);
}

}  // namespace
