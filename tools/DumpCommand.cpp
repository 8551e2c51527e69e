// glimmerkit-tool dump SHOW [-o SCENE.json]: a show document as its JSON description.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "AuthoringArguments.h"
#include "AuthoringDocument.h"
#include "Commands.h"
#include "DemoShow.h"
#include "platform/resources/DocumentSource.h"

namespace gk::tool {

namespace {

const char* kUsage = "usage: glimmerkit-tool dump SHOW|--demo [-o SCENE.json]\n";
const char* kHelp =
    "\n"
    "Writes the JSON description of a show: every slide, scene, camera and object with all of its\n"
    "stored fields by name, the music files and the resource table. 'glimmerkit-tool compile' turns\n"
    "the JSON back into the same document, byte for byte.\n"
    "SHOW is a show document, a packed saver executable or a Windows .scr; --demo the built-in demo show.\n"
    "\n"
    "  -o, --out SCENE.json   write the JSON there, and the resource bytes as files in a folder named\n"
    "                         after it (SCENE/ beside SCENE.json); without -o the JSON goes to\n"
    "                         standard output with the bytes inline (base64)\n"
    "\n"
    "Exit codes: 0 written, 1 the show could not be read or the output not written, 2 wrong arguments.\n";

int Fail(const std::string& what) {
  std::fprintf(stderr, "glimmerkit-tool dump: %s\n", what.c_str());
  return 1;
}

}  // namespace

int Dump(int argc, char** argv) {
  // "--demo" takes the place of SHOW.
  std::vector<char*> rest(argv, argv + argc);
  const auto demoArgument = std::find_if(rest.begin(), rest.end(), [](char* a) { return IsDemoArgument(a); });
  const bool demo = demoArgument != rest.end();
  // The array is static so the pointer placed in rest stays valid, and it is a writable char array
  // to fit argv's char* entries.
  static char demoName[] = "demo";
  if (demo) *demoArgument = demoName;
  InputAndOutput args;
  if (auto code = ReadInputAndOutput(int(rest.size()), rest.data(), "dump", kUsage, kHelp, args))
    return *code;
  const std::string& input = args.input;
  const std::string& output = args.output;

  auto source = demo ? ReadDemoDocument() : resources::ReadDocument(input);
  if (!source) return Fail(source.Error());
  try {
    SceneDocument document = LoadSceneDocument(source->bytes);
    if (output.empty()) {
      // Without -o no store is given, so resource bytes stay inline in the JSON.
      const std::string text = DocumentToJson(document, nullptr).dump(2) + "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      // A failing flush of buffered output becomes exit code 1.
      return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
    }
    const std::filesystem::path out(output);
    std::filesystem::path folder = out.parent_path();
    if (folder.empty()) folder = ".";
    // The JSON's folder must already exist; only the resource subfolder is created.
    if (!std::filesystem::is_directory(folder)) return Fail(output + ": no such folder");
    // The subfolder is the output's stem: "out/scene.json" puts files in "out/scene/" and
    // references them as "scene/...".
    const std::string subfolder = out.stem().string();
    // An output ending in a slash has an empty stem, and "." or ".." would name the folder itself
    // or its parent.
    if (subfolder.empty() || subfolder == "." || subfolder == "..")
      return Fail(output + ": the JSON file needs a name");
    AuthoringFileStore store(folder, subfolder);
    const std::string text = DocumentToJson(document, &store).dump(2) + "\n";
    // The files first: a JSON file never names files that are not there.
    store.Commit();
    WriteFileAtomically(out, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception& e) {
    // Load, conversion and write errors all name the input, which is "demo" under --demo.
    return Fail(input + ": " + e.what());
  }
  return 0;
}

}  // namespace gk::tool
