// glimmerkit-tool pack: a standalone saver executable, the player with the show as its payload.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Commands.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/Payload.h"

namespace gk::tool {

namespace {

// Printed to stdout for --help and to stderr after every usage error.
constexpr char kPackUsage[] =
    "usage: glimmerkit-tool pack SHOW -o NAME [--player PATH]\n"
    "\n"
    "Writes NAME: the glimmerkit player with SHOW as its own show, needing no other file.\n"
    "SHOW may be a show document, a packed saver or a Windows .scr.\n"
    "\n"
    "  -o, --output NAME  the executable to write (replaced atomically)\n"
    "  --player PATH      the player to copy (default: glimmerkit beside this tool)\n";

// Bad command lines exit with 2; failures while reading or writing exit with 1.
int PackUsageError(const std::string& why) {
  std::fprintf(stderr, "glimmerkit-tool pack: %s\n%s", why.c_str(), kPackUsage);
  return 2;
}

// glimmerkit sits beside glimmerkit-tool.
std::string DefaultPlayer() {
  // Resolving /proc/self/exe gives the running tool's own path; if that fails, the bare name
  // "glimmerkit" is returned.
  char self[PATH_MAX];
  if (!::realpath("/proc/self/exe", self)) return "glimmerkit";
  std::string path = self;
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the result is just "glimmerkit";
  // with "/opt/gk/glimmerkit-tool" it is "/opt/gk/glimmerkit".
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "glimmerkit";
}

}  // namespace

int Pack(int argc, char** argv) {
  std::string show, output, player;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kPackUsage, stdout);
      return 0;
    }
    // All three options take the next argument; the ternary routes --player to player and both
    // output spellings to output, and a repeat replaces the earlier value.
    if (arg == "-o" || arg == "--output" || arg == "--player") {
      if (i + 1 >= argc) return PackUsageError(std::string(arg) + " needs a value");
      (arg == "--player" ? player : output) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return PackUsageError("unknown option '" + std::string(arg) + "'");
    } else if (show.empty()) {
      show = arg;
    } else {
      return PackUsageError("more than one show given");
    }
  }
  if (show.empty()) return PackUsageError("no show given");
  if (output.empty()) return PackUsageError("no output given (-o NAME)");
  if (player.empty()) player = DefaultPlayer();

  auto document = resources::ReadDocument(show);
  if (!document) {
    std::fprintf(stderr, "glimmerkit-tool pack: %s\n", document.Error().c_str());
    return 1;
  }
  // The document bytes are moved into the single payload entry, so the size printed afterwards is
  // read from entries[0] and not from document.
  std::vector<resources::PayloadEntry> entries = {
      {std::string(resources::kDocumentType), resources::kDocumentId, std::move(document->bytes)}};
  // The player at the given path is written to output with the entry as its payload.
  auto written = resources::WritePayloadExecutable(player, entries, output);
  if (!written) {
    std::fprintf(stderr, "glimmerkit-tool pack: %s\n", written.Error().c_str());
    return 1;
  }
  std::printf("packed %s (%s, %zu bytes) into %s\n", show.c_str(),
              std::string(resources::DescribeOrigin(document->origin)).c_str(), entries[0].data.size(),
              output.c_str());
  return 0;
}

}  // namespace gk::tool
