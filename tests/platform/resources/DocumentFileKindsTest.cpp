// Files that are no show to read: pipes and devices are refused without waiting for a writer, and a
// file over the size limit is refused before any of it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/resources/DocumentSource.h"
#include "platform/resources/Payload.h"

namespace gk::resources {
namespace {

class DocumentFileKinds : public test::TempFolder {
 protected:
  // A sparse file of `size` bytes whose last bytes are `tail`: it takes no room on the disk.
  void WriteSparse(const std::string& path, uint64_t size, const Bytes& tail = {}) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    if (!tail.empty())
      ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
                static_cast<ssize_t>(tail.size()));
    ::close(fd);
  }
};

TEST_F(DocumentFileKinds, PipesAndDevicesAreRefusedWithoutWaiting) {
  // Nobody ever writes to the pipe: opening it the ordinary way would wait for ever.
  ASSERT_EQ(::mkfifo(Path("show.fifo").c_str(), 0600), 0);
  for (const std::string& path : {Path("show.fifo"), std::string("/dev/zero"), std::string("/dev/null")}) {
    auto source = ReadDocument(path);
    ASSERT_FALSE(source) << path;
    EXPECT_EQ(source.Error(), path + " is not readable: it is not a regular file");
    EXPECT_FALSE(KeptFile::Open(path)) << path;
  }
}

TEST_F(DocumentFileKinds, FilesOverTheLimitAreRefusedBeforeTheyAreRead) {
  const uint64_t over = kMaxDocumentBytes + 1;
  WriteSparse(Path("huge.show"), over);
  WriteSparse(Path("huge.scr"), over, {'M', 'Z'});
  // A packed saver whose payload (by its trailer) is over the limit.
  auto trailer = EncodePayload({});
  ASSERT_TRUE(trailer);
  Bytes claim = *trailer;
  const uint64_t payloadSize = over;
  for (int i = 0; i < 8; ++i) claim[i] = static_cast<uint8_t>(payloadSize >> (8 * i));
  WriteSparse(Path("huge-packed"), over + claim.size() + 100, claim);

  for (const char* name : {"huge.show", "huge.scr"}) {
    auto source = ReadDocument(Path(name));
    ASSERT_FALSE(source) << name;
    EXPECT_EQ(source.Error(), Path(name) + " is too large for a show: 1025 MB (at most 1024 MB)");
  }
  auto packed = ReadDocument(Path("huge-packed"));
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.Error(), Path("huge-packed") + " is too large for a show: 1025 MB (at most 1024 MB)");
}

}  // namespace
}  // namespace gk::resources
