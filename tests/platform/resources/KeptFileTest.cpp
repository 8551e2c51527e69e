/*
 * Checks that a KeptFile, once opened, keeps reading the file it opened even after its path is
 * renamed over or removed, while a truncation of that same file shows in later reads. Each case
 * writes its own file, opens it, applies the change, then reads it whole twice and as a slice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TestFiles.h"
#include "platform/resources/KeptFile.h"

namespace gk::resources {
namespace {

using test::WriteBytes;

class KeptFiles : public test::TempFolder {};

TEST_F(KeptFiles, ReadTheFileThatWasOpenedWhateverItsNameLeadsToNow) {
  const Bytes first = {'f', 'i', 'r', 's', 't'};
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const std::string&) {}, first},
      // Another file renamed over the name, as an installer does.
      {"replaced",
       [](const std::string& path) {
         WriteBytes(path + ".new", {'s', 'e', 'c', 'o', 'n', 'd'});
         std::filesystem::rename(path + ".new", path);
       },
       first},
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }, first},
      {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 3); }, {'f', 'i', 'r'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    WriteBytes(path, first);
    auto file = KeptFile::Open(path);
    ASSERT_TRUE(file) << file.Error();
    c.change(path);
    for (int read = 0; read < 2; ++read) {  // reads do not move anything a later read depends on
      auto bytes = file->ReadWhole();
      ASSERT_TRUE(bytes) << bytes.Error();
      EXPECT_EQ(*bytes, c.expected);
    }
    // Reads from offset 2 asking for up to 10 bytes; the slice stops at the current end and
    // fileSize reports the size now, so after the cut it gives 3 and the single byte 'r'.
    auto tail = file->ReadSlice(2, 10);
    ASSERT_TRUE(tail) << tail.Error();
    EXPECT_EQ(tail->fileSize, c.expected.size());
    EXPECT_EQ(tail->bytes, Bytes(c.expected.begin() + 2, c.expected.end()));
  }
}

TEST_F(KeptFiles, OpeningSaysWhyItCannot) {
  std::filesystem::create_directory(Path("folder"));
  // Opening reports the system's reason for a missing path and a reason of its own for a folder.
  EXPECT_EQ(KeptFile::Open(Path("absent")).Error(),
            Path("absent") + " is not readable: No such file or directory");
  EXPECT_EQ(KeptFile::Open(Path("folder")).Error(), Path("folder") + " is not readable: it is a folder");
}

}  // namespace
}  // namespace gk::resources
