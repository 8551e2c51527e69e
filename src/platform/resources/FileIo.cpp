/*
 * Reads whole files or slices through KeptFile, and writes files atomically through AtomicFile. A
 * writer creates a temporary beside its target, appends with Write or CopyFrom any number of
 * times, then calls Commit once. Commit sets the mode, syncs, closes and renames over the target.
 * An AtomicFile destroyed without a successful Commit deletes its temporary, and after Commit the
 * descriptor is -1, so later writes fail.
 */
#include "platform/resources/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/resources/KeptFile.h"

namespace gk::resources {

namespace {

Failure Unreadable(const std::string& path, const std::string& why) {
  return Failure{path + " is not readable: " + why};
}

}  // namespace

// A count of UINT64_MAX is clamped to the file's size by ReadSlice.
Result<Bytes> ReadWholeFile(const std::string& path) {
  auto slice = ReadFileSlice(path, 0, UINT64_MAX);
  if (!slice) return Failure{slice.Error()};
  return std::move(slice->bytes);
}

Result<FileSlice> ReadFileSlice(const std::string& path, uint64_t offset, uint64_t count) {
  auto file = KeptFile::Open(path);
  if (!file) return Failure{file.Error()};
  return file->ReadSlice(offset, count);
}

AtomicFile::AtomicFile(std::string target, std::string temporary, int fd, mode_t mode)
    : target(std::move(target)), temporary(std::move(temporary)), fd(fd), mode(mode) {}

// The moved-from object gets fd -1, so its destructor neither closes the descriptor nor unlinks
// the temporary.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      fd(std::exchange(other.fd, -1)),
      mode(other.mode) {}

// A descriptor still open means Commit never got past its sync; the half-written temporary is
// removed.
AtomicFile::~AtomicFile() {
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
  }
}

// The temporary lies in the target's folder so the final rename stays within one filesystem. The
// requested mode is applied only at Commit, through fchmod.
Result<AtomicFile> AtomicFile::Create(const std::string& path, mode_t mode) {
  if (path.empty()) return Failure{"no output file given"};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return Failure{"cannot write " + path + ": it is a folder"};
  // mkostemp replaces the six X characters, e.g. "out/saver" gets a temporary "out/saver." plus
  // six unique characters.
  std::string pattern = path + ".XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failure{"cannot write " + path + ": " + std::strerror(errno)};
  return AtomicFile(path, pattern, fd, mode);
}

Status AtomicFile::WriteFailure(int error) {
  return Failure{"cannot write " + target + ": " + std::strerror(error)};
}

// Loops over partial writes and retries on EINTR; any other error fails with the target's name.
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

// ReadSlice(0, 0) reads nothing and only gives the size. The copy then runs in 1 MiB chunks, so
// only one chunk is held at a time; e.g. 2.5 MiB is copied as 1, 1 and 0.5 MiB.
Status AtomicFile::CopyFrom(const std::string& source, uint64_t length) {
  auto in = KeptFile::Open(source);
  if (!in) return Failure{in.Error()};
  auto size = in->ReadSlice(0, 0);
  if (!size) return Failure{size.Error()};
  if (size->fileSize < length) return Unreadable(source, "it is shorter than expected");
  constexpr uint64_t kChunk = 1 << 20;
  uint64_t offset = 0;
  while (offset < length) {
    const uint64_t chunk = std::min(kChunk, length - offset);
    auto got = in->ReadSlice(offset, chunk);
    if (!got) return Failure{got.Error()};
    if (got->bytes.size() != chunk) return Unreadable(source, "it shrank while being read");
    if (auto put = Write(got->bytes); !put) return put;
    offset += chunk;
  }
  return Success();
}

// fsync before rename makes the data durable before the target name points at it.
Status AtomicFile::Commit() {
  if (fd < 0) return Failure{"cannot write " + target + ": the file is closed"};
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return WriteFailure(errno);
  // fd is cleared before close, so the destructor never closes it twice; from here on this method
  // unlinks the temporary itself on failure.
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
