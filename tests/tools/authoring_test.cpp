// glimmerkit-tool compile and dump: the JSON form of a show, byte-exact both ways, and its errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "document/ClassRegistry.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/QX_2D_Light.h"
#include "scene/QX_SlideContainer.h"
#include "tools/authoring_support.h"

namespace gk::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Wraps the path in single quotes for the command text handed to RunTool.
std::string Q(const fs::path& p) {
  return "'" + p.string() + "'";
}

// A show of every registered class, written to `folder`/every.show.
fs::path WriteShowOfEveryClass(const fs::path& folder) {
  // Serialises ShowOfEveryClass into the folder and returns its path, for tests that need a valid
  // show on disk.
  const fs::path show = folder / "every.show";
  WriteBytes(show, WriteSceneDocument(ShowOfEveryClass()));
  return show;
}

TEST(AuthoringRoundTrip, EveryRegisteredClassSurvivesDumpAndCompile) {
  const fs::path dir = FreshFolder("every");
  const fs::path show = WriteShowOfEveryClass(dir);
  const std::vector<uint8_t> original = ReadBytes(show);
  // A floor on the size guards against a trivially small document making the round trip pass.
  ASSERT_GT(original.size(), 100u);

  // With the bytes as files beside the JSON.
  ToolResult dump = RunTool("dump " + Q(show) + " -o " + Q(dir / "every.json"));
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Nothing may go to standard output when the JSON goes to a file.
  EXPECT_TRUE(dump.out.empty()) << dump.out;
  EXPECT_TRUE(fs::is_directory(dir / "every")) << "the bytes go to a folder named after the JSON";
  ToolResult compile = RunTool("compile " + Q(dir / "every.json") + " -o " + Q(dir / "again.show"));
  ASSERT_EQ(compile.status, 0) << compile.err;
  EXPECT_EQ(ReadBytes(dir / "again.show"), original);

  // Every class appears by name, with its version.
  const Json json = Json::parse(ReadText(dir / "every.json"));
  // dump() without an indent writes compact JSON, which is why the search text below has no spaces
  // around the colon.
  const std::string text = json.dump();
  for (const auto& [name, factory] : ClassRegistry<QX_ABObj_Constructor>::Instance().All())
    EXPECT_NE(text.find("\"class\":\"" + ToUtf8(name) + "\""), std::string::npos) << ToUtf8(name);
  for (const auto& [name, factory] : ClassRegistry<QX_2D_Light>::Instance().All())
    EXPECT_NE(text.find("\"class\":\"" + ToUtf8(name) + "\""), std::string::npos) << ToUtf8(name);

  // The compiled show dumps to the same JSON text and the same files.
  const fs::path second = dir / "second";
  // The second dump goes to its own folder so its files can be compared name by name with the
  // first dump's.
  fs::create_directories(second);
  ASSERT_EQ(RunTool("dump " + Q(dir / "again.show") + " -o " + Q(second / "every.json")).status, 0);
  EXPECT_TRUE(ReadText(second / "every.json") == ReadText(dir / "every.json"));
  // Each file of the first dump must exist in the second dump with equal bytes; a missing one
  // reads as empty and fails.
  for (const auto& file : fs::directory_iterator(dir / "every"))
    EXPECT_EQ(ReadBytes(second / "every" / file.path().filename()), ReadBytes(file.path())) << file.path();

  // Without -o, dump writes the JSON to standard output with the bytes inline, and compiling that
  // text must give the original document.
  ToolResult again = RunTool("dump " + Q(dir / "again.show"));
  ASSERT_EQ(again.status, 0) << again.err;
  // With the bytes inline (standard output): the same document again.
  WriteText(dir / "inline.json", again.out);
  ASSERT_EQ(RunTool("compile " + Q(dir / "inline.json") + " -o " + Q(dir / "inline.show")).status, 0);
  EXPECT_EQ(ReadBytes(dir / "inline.show"), original);
}

TEST(AuthoringRoundTrip, EachClassAloneRoundTripsFromItsDefaults) {
  // One object per show, so that a class whose record does not read back is named by the failure.
  const fs::path dir = FreshFolder("each");
  for (const auto& [name, factory] : ClassRegistry<QX_ABObj_Constructor>::Instance().All()) {
    // A fresh full document each time keeps the resource table and music, so each class is written
    // among the same surroundings.
    SceneDocument doc = ShowOfEveryClass();
    auto& slide = *doc.slideshow->slides.at(0);
    // Trimming to the first slide is safe for the reference above: shrinking the vector keeps
    // element 0 where it is.
    doc.slideshow->slides.resize(1);
    slide.visualConstructors.clear();
    slide.soundConstructors.clear();
    slide.visualConstructors.push_back(factory());
    const std::string stem = ToUtf8(name);
    WriteBytes(dir / (stem + ".show"), WriteSceneDocument(doc));
    ToolResult dump = RunTool("dump " + Q(dir / (stem + ".show")) + " -o " + Q(dir / (stem + ".json")));
    ASSERT_EQ(dump.status, 0) << stem << ": " << dump.err;
    ToolResult compile =
        RunTool("compile " + Q(dir / (stem + ".json")) + " -o " + Q(dir / (stem + "2.show")));
    ASSERT_EQ(compile.status, 0) << stem << ": " << compile.err;
    // Both files were written by this run, so a class that does not round-trip is named in the
    // failure.
    EXPECT_EQ(ReadBytes(dir / (stem + "2.show")), ReadBytes(dir / (stem + ".show"))) << stem;
  }
}

TEST(AuthoringRoundTrip, DumpNamesFilesAfterTheirPathsAndSharesIdenticalBytes) {
  const fs::path dir = FreshFolder("names");
  SceneDocument doc = ShowOfEveryClass();
  // A second key with the same picture bytes, and one more file of the same name with other bytes.
  auto& images = doc.resources->ImageRecords();
  // The new key reuses the first image's records, the same bytes, so dump must write them only
  // once.
  images.push_back({{u"D:\\other\\one.png", 5}, images[0].records});
  ResourceRecord other = images[0].records[0];
  other.path = u"E:\\elsewhere\\one.png";
  other.data = TinyPng(0x112233);
  // Same file name as the first picture but different bytes, so dump must pick a second name for
  // it.
  images.push_back({{other.path, 6}, {other}});
  WriteBytes(dir / "names.show", WriteSceneDocument(doc));

  ASSERT_EQ(RunTool("dump " + Q(dir / "names.show") + " -o " + Q(dir / "names.json")).status, 0);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "names")) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // one.png (shared by two keys), one_2.png, tune.mp3; the mask (a blob without a name) and the effect
  // (a module record without a path) are named by what their bytes are.
  EXPECT_EQ(files, (std::vector<std::string>{"data.png", "effect.fx", "one.png", "one_2.png", "tune.mp3"}));
  const Json json = Json::parse(ReadText(dir / "names.json"));
  const auto& list = json["resources"]["images"];
  ASSERT_GE(list.size(), 4u);
  // The first image entry refers to its bytes by the relative path under the names folder.
  EXPECT_EQ(list[0].dump().find("names/one.png") != std::string::npos, true) << list[0].dump();
  ASSERT_EQ(RunTool("compile " + Q(dir / "names.json") + " -o " + Q(dir / "names2.show")).status, 0);
  EXPECT_EQ(ReadBytes(dir / "names2.show"), ReadBytes(dir / "names.show"));
}

TEST(AuthoringRoundTrip, DumpReadsTheShowOfSaverExecutables) {
  // A Windows saver carries its show as a resource; its JSON compiles to the document inside it.
  const fs::path dir = FreshFolder("saver");
  const fs::path saver = fs::path(GK_TEST_FIXTURES) / "scr" / "tiny.scr";
  // extract gives the document embedded in the saver; dump reads the saver directly, and compiling
  // its JSON must reproduce that embedded document.
  ASSERT_EQ(RunTool("extract " + Q(saver) + " -o " + Q(dir / "inside.show")).status, 0);
  ASSERT_EQ(RunTool("dump " + Q(saver) + " -o " + Q(dir / "tiny.json")).status, 0);
  ASSERT_EQ(RunTool("compile " + Q(dir / "tiny.json") + " -o " + Q(dir / "tiny.show")).status, 0);
  EXPECT_EQ(ReadBytes(dir / "tiny.show"), ReadBytes(dir / "inside.show"));
}

// ---------------------------------------------------------------------------------------------
// Errors

struct JsonFault {
  // Short name of the fault, used in failure messages.
  const char* what;
  // Edits a copy of the good JSON to introduce the fault.
  std::function<void(Json&)> change;
  // The error text must contain this; it may carry more around it.
  const char* message;  // a part of the one-line error
};

TEST(AuthoringErrors, FaultsNameTheirJsonPathAndLeaveTheOutputAlone) {
  const fs::path dir = FreshFolder("errors");
  const fs::path show = WriteShowOfEveryClass(dir);
  // The good JSON comes from dumping a valid show, so each fault below is the only thing wrong
  // with its input.
  ASSERT_EQ(RunTool("dump " + Q(show) + " -o " + Q(dir / "good.json")).status, 0);
  const Json good = Json::parse(ReadText(dir / "good.json"));
  const std::vector<JsonFault> faults = {
      {"unknown field", [](Json& j) { j["slideshow"]["Slides"][0]["Colour"] = 3; },
       "slideshow.Slides[0].Colour: unknown field"},
      {"unknown top-level field", [](Json& j) { j["extra"] = true; }, "extra: unknown field"},
      {"wrong type", [](Json& j) { j["slideshow"]["Slides"][0]["FadeIn"] = "ten"; },
       "slideshow.Slides[0].FadeIn: expected an unsigned integer"},
      {"negative unsigned", [](Json& j) { j["slideshow"]["Slides"][0]["Show"] = -1; },
       "slideshow.Slides[0].Show: expected an unsigned integer"},
      {"missing field", [](Json& j) { j["slideshow"]["Slides"][0].erase("SlideName"); },
       "slideshow.Slides[0].SlideName: missing field"},
      {"not a string", [](Json& j) { j["header"] = 4; }, "header: expected a string"},
      {"unknown object class",
       [](Json& j) { j["slideshow"]["Slides"][0]["Objects"][0]["class"] = "QX_NoSuchThing"; },
       "unknown class \"QX_NoSuchThing\""},
      {"wrong slideshow class", [](Json& j) { j["slideshow"]["class"] = "QX_Slides"; },
       "slideshow.class: expected \"QX_SlideShow_Light\""},
      {"file outside the folder",
       [](Json& j) { j["resources"]["images"][0]["records"][0]["file"] = "../every.show"; },
       "is not a relative path inside the folder"},
      {"absolute file", [](Json& j) { j["resources"]["images"][0]["records"][0]["file"] = "/etc/passwd"; },
       "is not a relative path inside the folder"},
      {"missing file", [](Json& j) { j["resources"]["images"][0]["records"][0]["file"] = "good/none.png"; },
       "cannot open \"good/none.png\""},
      {"bad base64",
       [](Json& j) {
         auto& r = j["resources"]["images"][0]["records"][0];
         r.erase("file");
         r["data"] = "not base64!";
       },
       "data: expected base64 text"},
      {"float out of range", [](Json& j) { j["resources"]["frameTimes"][0]["times"][1] = 1e40; },
       "resources.frameTimes[0].times[1]: number out of the float32 range"},
  };
  // The output is pre-filled with these bytes before each compile, so an unchanged file proves a
  // failed compile wrote nothing.
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  for (const auto& fault : faults) {
    Json j = good;
    fault.change(j);
    // The faulty JSON is written with an indent of one, so the input spans many lines while the
    // error must still be a single line.
    WriteText(dir / "bad.json", j.dump(1));
    WriteBytes(dir / "out.show", before);
    ToolResult run = RunTool("compile " + Q(dir / "bad.json") + " -o " + Q(dir / "out.show"));
    EXPECT_EQ(run.status, 1) << fault.what;
    EXPECT_NE(run.err.find(fault.message), std::string::npos) << fault.what << ": " << run.err;
    // Exactly one newline on standard error: the error is one line and nothing else is printed
    // there.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << fault.what << ": one line: " << run.err;
    EXPECT_EQ(ReadBytes(dir / "out.show"), before) << fault.what << ": the output is untouched";
  }
}

TEST(AuthoringErrors, TextThatIsNotJsonOrNamesAFieldTwice) {
  const fs::path dir = FreshFolder("syntax");
  // Each case is raw text, with the part of the message it must produce.
  const std::pair<const char*, const char*> cases[] = {
      {"{\"header\": \"x\",", "not valid JSON"},
      {"[1, 2]", "not an object"},
      {"{\"header\": \"a\", \"header\": \"b\"}", "\"header\" is given twice"},
  };
  for (const auto& [text, message] : cases) {
    WriteText(dir / "bad.json", text);
    ToolResult run = RunTool("compile " + Q(dir / "bad.json") + " -o " + Q(dir / "out.show"));
    EXPECT_EQ(run.status, 1) << text;
    EXPECT_NE(run.err.find(message), std::string::npos) << text << ": " << run.err;
    // The folder starts empty and no case may create the output, so any case that wrote it would
    // also fail every case after it.
    EXPECT_FALSE(fs::exists(dir / "out.show")) << text;
  }
}

TEST(AuthoringErrors, ArgumentsAndExitCodes) {
  const fs::path dir = FreshFolder("arguments");
  const fs::path show = WriteShowOfEveryClass(dir);
  // Exit 0 for help, 2 for a malformed command line, 1 for a well-formed command whose files
  // cannot be read or written.
  const std::pair<std::string, int> runs[] = {
      {"compile --help", 0},
      {"dump --help", 0},
      {"compile", 2},
      {"compile " + Q(dir / "x.json"), 2},
      {"compile " + Q(dir / "x.json") + " -o", 2},
      {"compile " + Q(dir / "x.json") + " -o a -o b", 2},
      {"compile --frobnicate " + Q(dir / "x.json") + " -o a", 2},
      {"dump", 2},
      {"dump " + Q(show) + " --pretty", 2},
      {"compile " + Q(dir / "missing.json") + " -o " + Q(dir / "y.show"), 1},
      {"dump " + Q(dir / "missing.show"), 1},
      {"dump " + Q(show) + " -o " + Q(dir / "no" / "such" / "folder.json"), 1},
  };
  for (const auto& [args, status] : runs) {
    ToolResult run = RunTool(args);
    EXPECT_EQ(run.status, status) << args << ": " << run.err;
    // Help prints the usage to standard output; every failure must say something on standard
    // error.
    if (status == 0)
      EXPECT_NE(run.out.find("usage: glimmerkit-tool"), std::string::npos) << args;
    else
      EXPECT_FALSE(run.err.empty()) << args;
  }
}

TEST(AuthoringErrors, DumpOfAShowThatDoesNotReadWritesNothing) {
  const fs::path dir = FreshFolder("unreadable");
  std::vector<uint8_t> bytes = ReadBytes(WriteShowOfEveryClass(dir));
  // Half of a valid document, so the reader runs out of bytes part way through.
  bytes.resize(bytes.size() / 2);
  WriteBytes(dir / "half.show", bytes);
  ToolResult run = RunTool("dump " + Q(dir / "half.show") + " -o " + Q(dir / "half.json"));
  EXPECT_EQ(run.status, 1);
  // Neither the JSON nor the folder of resource bytes may be left behind when the show cannot be
  // read.
  EXPECT_FALSE(fs::exists(dir / "half.json"));
  EXPECT_FALSE(fs::exists(dir / "half"));
}

}  // namespace
}  // namespace gk::test
