/*
 * Checks that ReadDocument accepts each kind of input it supports and that each yields the same
 * document bytes with the right origin. The inputs are a 64-bit and a 32-bit saver fixture, a host
 * with a payload appended by WritePayloadExecutable, and a bare document file. The failure test
 * builds broken or unsuitable files in a temporary folder and requires an exact message naming the
 * path. It also requires ReadDocumentFromMemory to refuse the same bytes.
 */
#include <gtest/gtest.h>

#include "PeBuilder.h"
#include "TestFiles.h"
#include "platform/resources/DocumentSource.h"

namespace gk::resources {
namespace {

using test::BuildPe;
using test::BuildResourceSection;
using test::FixturePath;
using test::ReadBytes;
using test::WriteBytes;

class DocumentFiles : public test::TempFolder {
 protected:
  // Loads the expected document once per test; the ASSERT ends the test early if the fixture is
  // missing.
  void SetUp() override {
    TempFolder::SetUp();
    document = ReadBytes(FixturePath("tiny_document.bin"));
    ASSERT_FALSE(document.empty());
  }
  Bytes document;
};

TEST_F(DocumentFiles, EveryKindOfFileGivesTheSameDocument) {
  WriteBytes(Path("player"), {0x7F, 'E', 'L', 'F', 1, 2, 3});
  // Packs a decoy DDS 5 entry beside DDS 107, so the test also shows that the document is taken
  // from id 107 only.
  ASSERT_TRUE(
      WritePayloadExecutable(Path("player"), {{"DDS", 5, {1}}, {"DDS", 107, document}}, Path("packed")));

  struct Case {
    std::string path;
    DocumentOrigin origin;
  };
  for (const auto& c : {Case{FixturePath("tiny.scr"), DocumentOrigin::WindowsExecutable},
                        Case{FixturePath("tiny32.scr"), DocumentOrigin::WindowsExecutable},
                        Case{Path("packed"), DocumentOrigin::PackedExecutable},
                        Case{FixturePath("tiny_document.bin"), DocumentOrigin::DocumentFile}}) {
    auto source = ReadDocument(c.path);
    ASSERT_TRUE(source) << c.path << ": " << source.Error();
    EXPECT_EQ(source->origin, c.origin) << c.path;
    EXPECT_EQ(source->bytes, document) << c.path;
  }
}

TEST_F(DocumentFiles, FailuresNameTheFileAndTheReason) {
  Bytes scr = ReadBytes(FixturePath("tiny.scr"));
  WriteBytes(Path("truncated.scr"), Bytes(scr.begin(), scr.begin() + 1000));
  WriteBytes(Path("effects.dll"), BuildPe(BuildResourceSection({{"#10", 107, {1}}})));
  WriteBytes(Path("empty.scr"), BuildPe(BuildResourceSection({{"DDS", 107, {}}})));
  WriteBytes(Path("player"), {0x7F, 'E', 'L', 'F', 1, 2, 3});
  WriteBytes(Path("nothing"), {});
  WriteBytes(Path("mz"), {'M', 'Z', 0});
  ASSERT_TRUE(WritePayloadExecutable(Path("player"), {{"DDS", 5, {1}}}, Path("packed-without-show")));
  Bytes packed = ReadBytes(Path("packed-without-show"));
  // Flips a byte of the trailer's checksum, 20 bytes from the end, so the stored checksum no
  // longer matches.
  packed[packed.size() - 20] ^= 0xFF;
  WriteBytes(Path("packed-damaged"), packed);

  struct Case {
    std::string file;
    std::string reason;  // "@" stands for the file's path
  };
  for (const auto& c : {
           Case{"truncated.scr",
                "@ is not a usable Windows executable: the resource directory lies outside the file"},
           Case{"mz", "@ is not a usable Windows executable: no DOS header"},
           Case{"effects.dll", "no \"DDS\" resource 107 in @"},
           Case{"empty.scr", "resource \"DDS\" 107 in @ is empty"},
           Case{"player", "no \"DDS\" resource 107 in @ (an executable without a show)"},
           Case{"packed-without-show", "no \"DDS\" resource 107 in @"},
           Case{"packed-damaged", "the payload of @ is damaged: checksum mismatch"},
           Case{"nothing", "@ is empty"},
           Case{"absent", "@ is not readable: No such file or directory"},
       }) {
    auto source = ReadDocument(Path(c.file));
    ASSERT_FALSE(source) << c.file;
    auto fromMemory = ReadDocumentFromMemory(ReadBytes(Path(c.file)), Path(c.file));
    EXPECT_FALSE(fromMemory) << c.file;
    std::string expected = c.reason;
    // Each reason holds exactly one '@'; putting the full path in its place checks that the
    // message names the file.
    expected.replace(expected.find('@'), 1, Path(c.file));
    EXPECT_EQ(source.Error(), expected);
  }
  // A folder gets a reason of its own, not a read error.
  EXPECT_EQ(ReadDocument(folder.string()).Error(), folder.string() + " is not readable: it is a folder");
}

}  // namespace
}  // namespace gk::resources
