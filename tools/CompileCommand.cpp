// glimmerkit-tool compile SCENE.json -o SHOW: a show document from its JSON description.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "AuthoringArguments.h"
#include "AuthoringDocument.h"
#include "Commands.h"
#include "document/DocumentError.h"
#include "platform/resources/FileIo.h"

namespace gk::tool {

namespace {

const char* kUsage = "usage: glimmerkit-tool compile SCENE.json -o SHOW\n";
const char* kHelp =
    "\n"
    "Writes the show document that SCENE.json describes: the header, the slideshow (slides with their\n"
    "timing, scene and camera, every object with its class, version, stored fields and timeline, the\n"
    "music files) and the resource table. Resource bytes are base64 under \"data\" or files under\n"
    "\"file\", given relative to the folder of SCENE.json (and staying inside it).\n"
    "'glimmerkit-tool dump' writes this JSON form of any show.\n"
    "\n"
    "  -o, --out SHOW   the document to write (replaced as a whole, never left half-written)\n"
    "\n"
    "Exit codes: 0 written, 1 the JSON or a file could not be read or written, 2 wrong arguments.\n";

// Prints a one-line reason after the command name and gives exit code 1.
int Fail(const std::string& what) {
  std::fprintf(stderr, "glimmerkit-tool compile: %s\n", what.c_str());
  return 1;
}

}  // namespace

int Compile(int argc, char** argv) {
  InputAndOutput args;
  if (auto code = ReadInputAndOutput(argc, argv, "compile", kUsage, kHelp, args)) return *code;
  const std::string& input = args.input;
  const std::string& output = args.output;
  // ReadInputAndOutput treats -o as optional, but compile requires it.
  if (output.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }

  auto text = resources::ReadWholeFile(input);
  if (!text) return Fail(text.Error());
  try {
    const Json json = ParseJsonText(std::string(text->begin(), text->end()));
    std::filesystem::path folder = std::filesystem::path(input).parent_path();
    // A bare file name has an empty parent; "." makes "file" references resolve from the current
    // folder.
    if (folder.empty()) folder = ".";
    // The empty subfolder would matter only for writing, and compile never commits this store;
    // here it only serves the "file" references it reads.
    AuthoringFileStore store(folder, "");
    SceneDocument document = DocumentFromJson(json, &store);
    const std::vector<uint8_t> bytes = WriteSceneDocument(document);
    // What we write must read back whole; a class whose writing and reading disagree shows up here
    // rather than in the player.
    try {
      // The bytes are parsed again before anything is written, so a document that fails to load
      // never replaces the output.
      LoadSceneDocument(bytes);
    } catch (const std::exception& e) {
      return Fail(input + ": the written document does not read back: " + e.what());
    }
    WriteFileAtomically(output, bytes);
  } catch (const std::exception& e) {
    // Any error from reading the JSON, building the document or writing the file ends in exit code
    // 1, with the input name in front.
    return Fail(input + ": " + e.what());
  }
  return 0;
}

}  // namespace gk::tool
