// glimmerkit: the screen saver. Plays the show embedded in its own executable.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "glimmerkit: the saver shell is not built yet\n");
  return 1;
}
