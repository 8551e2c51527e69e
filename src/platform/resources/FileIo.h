#pragma once
// Whole-file reads and atomic writes for the resource containers: a file being written never
// replaces its target until it is complete (temporary file in the same folder, then rename).
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/resources/Result.h"

namespace gk::resources {

using Bytes = std::vector<uint8_t>;

// The whole content of a regular file. Errors read "PATH is not readable: REASON".
Result<Bytes> ReadWholeFile(const std::string& path);

// Up to `count` bytes of a regular file from `offset` (fewer at its end), and the file's size.
struct FileSlice {
  Bytes bytes;
  uint64_t fileSize = 0;
};
Result<FileSlice> ReadFileSlice(const std::string& path, uint64_t offset, uint64_t count);

// A file written beside its target and renamed over it by Commit; dropped unless committed.
class AtomicFile {
 public:
  static Result<AtomicFile> Create(const std::string& path, mode_t mode);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  ~AtomicFile();

  Status Write(std::span<const uint8_t> bytes);
  // Appends the first `length` bytes of the file at `source`.
  Status CopyFrom(const std::string& source, uint64_t length);
  Status Commit();

 private:
  AtomicFile(std::string target, std::string temporary, int fd, mode_t mode);
  Status WriteFailure(int error);

  std::string target;
  std::string temporary;
  int fd = -1;
  mode_t mode = 0644;
};

}  // namespace gk::resources
