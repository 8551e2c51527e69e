// glimmerkit-tool extract: the show document out of a Windows saver or a packed one.
#include <cstdio>
#include <string>
#include <string_view>

#include "Commands.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/FileIo.h"

namespace gk::tool {

namespace {

// Printed to stdout for --help and to stderr after every usage error.
constexpr char kExtractUsage[] =
    "usage: glimmerkit-tool extract FILE -o SHOW\n"
    "\n"
    "Writes SHOW: the show document (resource \"DDS\" 107) of FILE, a Windows .scr/.exe/.dll or a\n"
    "packed saver.\n"
    "\n"
    "  -o, --output SHOW  the document to write (replaced atomically)\n";

// Bad command lines exit with 2; ExtractFailure below uses 1 for failures of the work itself.
int ExtractUsageError(const std::string& why) {
  std::fprintf(stderr, "glimmerkit-tool extract: %s\n%s", why.c_str(), kExtractUsage);
  return 2;
}

int ExtractFailure(const std::string& why) {
  std::fprintf(stderr, "glimmerkit-tool extract: %s\n", why.c_str());
  return 1;
}

}  // namespace

int Extract(int argc, char** argv) {
  std::string input, output;
  // Every entry from index 0 is treated as an argument; --help anywhere stops parsing before the
  // rest is checked.
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kExtractUsage, stdout);
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      // -o as the last argument has no value to take; a repeated -o replaces the earlier value.
      if (i + 1 >= argc) return ExtractUsageError(std::string(arg) + " needs a value");
      output = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return ExtractUsageError("unknown option '" + std::string(arg) + "'");
    } else if (input.empty()) {
      input = arg;
    } else {
      return ExtractUsageError("more than one file given");
    }
  }
  if (input.empty()) return ExtractUsageError("no file given");
  if (output.empty()) return ExtractUsageError("no output given (-o SHOW)");

  auto document = resources::ReadDocument(input);
  if (!document) return ExtractFailure(document.Error());
  // A plain show document has no executable around it, so there is nothing to extract.
  if (document->origin == resources::DocumentOrigin::DocumentFile)
    return ExtractFailure(input + " is neither a Windows executable nor a packed saver");

  // Output appears only through Commit; any return before it leaves the write uncommitted.
  auto file = resources::AtomicFile::Create(output, 0644);
  if (!file) return ExtractFailure(file.Error());
  if (auto written = file->Write(document->bytes); !written) return ExtractFailure(written.Error());
  if (auto committed = file->Commit(); !committed) return ExtractFailure(committed.Error());
  std::printf("extracted %zu bytes from %s (%s) into %s\n", document->bytes.size(), input.c_str(),
              std::string(resources::DescribeOrigin(document->origin)).c_str(), output.c_str());
  return 0;
}

}  // namespace gk::tool
