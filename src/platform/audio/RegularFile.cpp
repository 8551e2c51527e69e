#include "platform/audio/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gk {

bool ReadRegularFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& reason,
                     uint64_t maxBytes) {
  bytes.clear();
  // O_NONBLOCK keeps a FIFO from stalling the open; the type is checked on the opened descriptor, so
  // the file cannot be swapped between the check and the read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = false;
  if (::fstat(fd, &info) != 0) {
    reason = "cannot inspect " + path.string() + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = path.string() + " is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    reason = path.string() + " is too large (" + std::to_string(info.st_size) + " bytes)";
  } else {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    ok = true;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = "cannot read " + path.string() + ": " + std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;  // the file shrank while being read: keep what is there
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace gk
