// A slide whose picture link matches no resource of the show: `info` marks it, and `render` draws the
// slide black and says so once, as for a damaged picture. Show files that are no show (a pipe) are
// refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/image/Image.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using gk::test::RunTool;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MissingPictureTest, ALinkToNothingIsMarkedByInfoAndReportedOnceByRender) {
  const fs::path dir = fs::path(GK_TEST_OUTPUT) / "missing_picture";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The classic demo's first slide, without objects, linking a picture the show does not carry.
  std::ifstream demoFile(std::string(GK_TEST_FIXTURES) + "/../../assets/shows/classic/classic.json");
  nlohmann::json show = nlohmann::json::parse(demoFile);
  nlohmann::json slide = show["slideshow"]["Slides"][0];
  slide["Objects"] = nlohmann::json::array();
  slide["FadeIn"] = 0;
  slide["Scene"]["Picture"] = {{"name", "C:\\pics\\nowhere.png"}, {"stamp", 7}};
  show["slideshow"]["Slides"] = nlohmann::json::array({slide});
  show["slideshow"]["AudioFiles"] = nlohmann::json::array();
  for (const char* list : {"images", "frameTimes", "otherData", "guidImages"})
    show["resources"][list] = nlohmann::json::array();
  std::ofstream(dir / "show.json") << show.dump(1);

  const std::string json = (dir / "show.json").string(), doc = (dir / "show.show").string();
  ASSERT_EQ(RunTool("compile " + json + " -o " + doc).status, 0);

  const auto info = RunTool("info " + doc);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("picture C:\\pics\\nowhere.png @7 (missing: not in the show), camera"),
            std::string::npos)
      << info.out;

  const std::string frame = (dir / "frame.png").string();
  const auto render = RunTool("render " + doc + " --size 64x36 --fps 10 --frames 6 --out " + frame);
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(
      Count(render.err, "picture not shown: the slide picture C:\\pics\\nowhere.png @7 is not in the show"),
      1u)
      << render.err;
  auto image = gk::image::Load(frame);
  ASSERT_TRUE(image);
  for (size_t i = 0; i < image->rgba.size(); i += 4)
    ASSERT_EQ(image->rgba[i] | image->rgba[i + 1] | image->rgba[i + 2], 0)
        << "pixel " << i / 4 << " is not black";

  // The demo itself links only pictures it carries.
  const auto demo = RunTool("info " + std::string(GK_TEST_FIXTURES) + "/../../assets/demo/demo.show");
  EXPECT_EQ(demo.out.find("(missing"), std::string::npos) << demo.out;
}

TEST(MissingPictureTest, APipeGivenAsTheShowIsRefusedAtOnce) {
  const fs::path dir = fs::path(GK_TEST_OUTPUT) / "pipe_show";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string pipe = (dir / "show.fifo").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Nobody writes to the pipe: a tool that opened it the ordinary way would wait for ever.
  for (const std::string& command :
       {"info " + pipe, "render " + pipe + " --frames 1 --out " + (dir / "f.png").string()}) {
    const auto run = RunTool(command);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find(pipe + " is not readable: it is not a regular file"), std::string::npos)
        << run.err;
  }
}

}  // namespace
