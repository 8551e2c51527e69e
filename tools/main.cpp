// glimmerkit-tool: play, render, compile, dump, pack, extract and info for Glimmerkit shows.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Commands.h"
#include "GlimmerkitVersion.h"

namespace {

// One subcommand: its name on the command line, the function run with the remaining arguments, and
// its line in the usage text.
struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* summary;
};

// Usage lists the commands in this order, and lookup tries them in it.
const Command kCommands[] = {
    {"play", gk::tool::Play, "play FILE|--demo [--fps N] [...]     show a show in a window until closed"},
    {"render", gk::tool::Render,
     "render FILE|--demo --out PATH [...]  render frames headless to PNG or video"},
    {"compile", gk::tool::Compile, "compile SCENE.json -o SHOW           write a show document from JSON"},
    {"dump", gk::tool::Dump, "dump SHOW [-o SCENE.json]            write a show document as JSON"},
    {"pack", gk::tool::Pack, "pack SHOW -o NAME                    make a standalone saver executable"},
    {"extract", gk::tool::Extract,
     "extract FILE.scr -o SHOW             take the show out of a Windows saver"},
    {"info", gk::tool::Info, "info FILE                            list slides, objects and resources"},
    {"effect", gk::tool::Effect, "effect info|constants|render|compile  read, run and make compiled effects"},
};

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: glimmerkit-tool COMMAND [ARGS]\n"
               "       glimmerkit-tool --help | --version\n\n"
               "FILE is a show document, a packed saver executable or a Windows .scr.\n\nCommands:\n");
  for (const auto& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
  std::fprintf(out,
               "\nRun 'glimmerkit-tool COMMAND --help' for the options of one command.\n"
               "Exit status: 0 done, 1 the command failed, 2 usage error. See glimmerkit-tool(1).\n");
}

}  // namespace

int main(int argc, char** argv) {
  // No command at all is a usage error, exit 2.
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("glimmerkit-tool %s\n", GK_VERSION);
    return 0;
  }
  // A command gets only what follows its name: for "glimmerkit-tool render show --out x" it sees
  // argc 3 and argv starting at "show".
  for (const auto& c : kCommands)
    if (name == c.name) return c.run(argc - 2, argv + 2);
  // Unmatched names end in exit 2 with the full usage; a leading dash is reported as an unknown
  // option rather than a command.
  if (name.starts_with("-"))
    std::fprintf(stderr, "glimmerkit-tool: unknown option '%s'\n", argv[1]);
  else
    std::fprintf(stderr, "glimmerkit-tool: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
