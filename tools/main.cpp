// glimmerkit-tool: play, render, compile, dump, pack, extract and info for Glimmerkit shows.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  std::fprintf(stderr, "usage: glimmerkit-tool COMMAND ...\n");
  return 2;
}
