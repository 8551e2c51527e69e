// Linked into every test program: it starts in its own folder, whatever folder it was started from. The
// tests are built with paths under /proc/self/cwd (the fixtures, the output folder, the programs): the
// same text in every checkout, so that the compiler cache shares compiled tests between checkouts, and
// still this build's files. Children started by a test inherit the folder, and so the paths.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Before any other initialisation of the test program.
__attribute__((constructor(101))) void EnterTestFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash || slash == path) return;
  *slash = '\0';
  if (chdir(path) != 0) std::perror(path);
}

}  // namespace
