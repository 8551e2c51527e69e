#include "platform/resources/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace gk::resources {

namespace {

Failure Unreadable(const std::string& path, const std::string& why) {
  return Failure{path + " is not readable: " + why};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd; }

 private:
  int fd;
};

// Reads exactly `count` bytes at `offset` unless the file ends first; returns the bytes read.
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

Result<uint64_t> OpenRegular(const std::string& path, int& fdOut) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Unreadable(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return Unreadable(path, std::strerror(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return Unreadable(path, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
  }
  fdOut = fd;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace

Result<Bytes> ReadWholeFile(const std::string& path) {
  auto slice = ReadFileSlice(path, 0, UINT64_MAX);
  if (!slice) return Failure{slice.Error()};
  return std::move(slice->bytes);
}

Result<FileSlice> ReadFileSlice(const std::string& path, uint64_t offset, uint64_t count) {
  int raw = -1;
  auto size = OpenRegular(path, raw);
  if (!size) return Failure{size.Error()};
  Descriptor fd(raw);
  FileSlice slice;
  slice.fileSize = *size;
  if (offset >= *size) return slice;
  uint64_t wanted = std::min(count, *size - offset);
  if (wanted > SIZE_MAX / 2) return Unreadable(path, "it is too large");
  slice.bytes.resize(static_cast<size_t>(wanted));
  auto got = ReadAt(fd.Get(), slice.bytes.data(), slice.bytes.size(), offset);
  if (!got) return Unreadable(path, got.Error());
  slice.bytes.resize(*got);  // the file shrank while we read it
  return slice;
}

AtomicFile::AtomicFile(std::string target, std::string temporary, int fd, mode_t mode)
    : target(std::move(target)), temporary(std::move(temporary)), fd(fd), mode(mode) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      fd(std::exchange(other.fd, -1)),
      mode(other.mode) {}

AtomicFile::~AtomicFile() {
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
  }
}

Result<AtomicFile> AtomicFile::Create(const std::string& path, mode_t mode) {
  if (path.empty()) return Failure{"no output file given"};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return Failure{"cannot write " + path + ": it is a folder"};
  std::string pattern = path + ".XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failure{"cannot write " + path + ": " + std::strerror(errno)};
  return AtomicFile(path, pattern, fd, mode);
}

Status AtomicFile::WriteFailure(int error) {
  return Failure{"cannot write " + target + ": " + std::strerror(error)};
}

Status AtomicFile::Write(std::span<const uint8_t> bytes) {
  if (fd < 0) return Failure{"cannot write " + target + ": the file is closed"};
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return WriteFailure(errno);
    }
    done += static_cast<size_t>(put);
  }
  return Success();
}

Status AtomicFile::CopyFrom(const std::string& source, uint64_t length) {
  int raw = -1;
  auto size = OpenRegular(source, raw);
  if (!size) return Failure{size.Error()};
  Descriptor in(raw);
  if (*size < length) return Unreadable(source, "it is shorter than expected");
  Bytes buffer(1 << 20);
  uint64_t offset = 0;
  while (offset < length) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - offset));
    auto got = ReadAt(in.Get(), buffer.data(), chunk, offset);
    if (!got) return Unreadable(source, got.Error());
    if (*got != chunk) return Unreadable(source, "it shrank while being read");
    if (auto put = Write({buffer.data(), chunk}); !put) return put;
    offset += chunk;
  }
  return Success();
}

Status AtomicFile::Commit() {
  if (fd < 0) return Failure{"cannot write " + target + ": the file is closed"};
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return WriteFailure(errno);
  int closing = std::exchange(fd, -1);
  if (::close(closing) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return WriteFailure(error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return WriteFailure(error);
  }
  return Success();
}

}  // namespace gk::resources
