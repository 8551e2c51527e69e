#include "platform/resources/KeptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace gk::resources {

namespace {

Failure Unreadable(const std::string& path, const std::string& why) {
  return Failure{path + " is not readable: " + why};
}

// Reads exactly `count` bytes at `offset` unless the file ends first; returns the bytes read. The
// descriptor's own position is left alone.
Result<size_t> ReadAt(int fd, uint8_t* out, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure{std::strerror(errno)};
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

KeptFile::KeptFile(std::string path, int fd) : path(std::move(path)), fd(fd) {}

KeptFile::KeptFile(KeptFile&& other) noexcept
    : path(std::move(other.path)), fd(std::exchange(other.fd, -1)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    path = std::move(other.path);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

KeptFile::~KeptFile() {
  if (fd >= 0) ::close(fd);
}

Result<KeptFile> KeptFile::Open(const std::string& path) {
  // Opening a named pipe for reading waits for a writer, and opening a device may wait or do something:
  // what is no regular file is refused before it is opened, and the file is opened without waiting and
  // looked at again (it may have been replaced in between).
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
    return Unreadable(path, S_ISDIR(named.st_mode) ? "it is a folder" : "it is not a regular file");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Unreadable(path, std::strerror(errno));
  KeptFile file(path, fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Unreadable(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    return Unreadable(path, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

Result<FileSlice> KeptFile::ReadSlice(uint64_t offset, uint64_t count) const {
  if (fd < 0) return Unreadable(path, "the file is closed");
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Unreadable(path, std::strerror(errno));
  FileSlice slice;
  slice.fileSize = static_cast<uint64_t>(info.st_size);
  if (offset >= slice.fileSize) return slice;
  uint64_t wanted = std::min(count, slice.fileSize - offset);
  if (wanted > SIZE_MAX / 2) return Unreadable(path, "it is too large");
  slice.bytes.resize(static_cast<size_t>(wanted));
  auto got = ReadAt(fd, slice.bytes.data(), slice.bytes.size(), offset);
  if (!got) return Unreadable(path, got.Error());
  slice.bytes.resize(*got);  // the file shrank while we read it
  return slice;
}

Result<Bytes> KeptFile::ReadWhole() const {
  auto slice = ReadSlice(0, UINT64_MAX);
  if (!slice) return Failure{slice.Error()};
  return std::move(slice->bytes);
}

}  // namespace gk::resources
