#pragma once
// A regular file opened once and kept open. Every read reaches the file that was opened, even after its
// name was given to another file or removed from its folder, and sees that file as it is at the time: one
// cut short in the meantime reads shorter. The bytes are read, never mapped, so a file cut short is never
// a crash.
#include <cstdint>
#include <string>

#include "platform/resources/FileIo.h"
#include "platform/resources/Result.h"

namespace gk::resources {

class KeptFile {
 public:
  // The regular file at `path`, opened. Errors read "PATH is not readable: REASON".
  static Result<KeptFile> Open(const std::string& path);
  KeptFile(KeptFile&& other) noexcept;
  KeptFile& operator=(KeptFile&& other) noexcept;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile();

  // The path the file was opened by: errors name the file by it.
  const std::string& Path() const { return path; }

  // Up to `count` bytes from `offset` (fewer at the file's end), and the file's size now.
  Result<FileSlice> ReadSlice(uint64_t offset, uint64_t count) const;
  // The whole content as it is now.
  Result<Bytes> ReadWhole() const;

 private:
  KeptFile(std::string path, int fd);

  std::string path;
  int fd = -1;
};

}  // namespace gk::resources
