// The document fuzz target's seeds (one show per object kind among them) load with every kind of the
// player registered, and are written back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/QX_IOF_R.h"
#include "document/ResourceBuffer.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneDocument.h"

namespace gk {
namespace {

std::filesystem::path SeedFolder() {
  return std::filesystem::path(GK_TEST_FIXTURES) / ".." / "fuzz" / "corpus" / "document";
}

// The fuzz seeds are real documents: each loads and writes back byte for byte.
TEST(DocumentSeeds, EveryFuzzSeedLoadsAndIsWrittenBackByteExact) {
  const std::filesystem::path folder = SeedFolder();
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    // The tools' reading keeps empty stored values empty, so that writing gives the same bytes.
    const size_t consumed = [&] {
      qx_string header;
      return ReadStringFromMemory(bytes.data(), bytes.size(), header);
    }();
    ResourceBuffer buffer(bytes.data() + consumed, bytes.size() - consumed, consumed);
    ArchiveReader reader(buffer);
    ArchiveReaderIO io(reader, ArchiveReaderIO::EmptyValues::Replace);
    SceneDocument doc;
    ReadStringFromMemory(bytes.data(), bytes.size(), doc.header);
    doc.slideshow = std::make_shared<QX_SlideShow_Light>();
    doc.resources = std::make_shared<QX_DocResManager>();
    TransferItem(io, "slideshow", *doc.slideshow);
    TransferItem(io, "resources", *doc.resources);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(WriteSceneDocument(doc), bytes);
    EXPECT_NO_THROW(LoadSceneDocument(bytes));
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

// Every registered object and background kind has its seed, so that the fuzz target and the test above
// reach a kind added later too.
TEST(DocumentSeeds, EveryRegisteredKindHasASeed) {
  std::vector<qx_string> kinds;
  for (const auto& [name, factory] : ClassRegistry<QX_ABObj_Constructor>::Instance().All())
    kinds.push_back(name);
  for (const auto& [name, factory] : ClassRegistry<QX_2D_Light>::Instance().All()) kinds.push_back(name);
  for (const qx_string& kind : kinds)
    EXPECT_TRUE(std::filesystem::is_regular_file(SeedFolder() / ("kind_" + ToUtf8(kind))))
        << ToUtf8(kind)
        << " has no seed: add its record to tests/fuzz/kinds.json and run scripts/make-fuzz-seeds.py";
}

}  // namespace
}  // namespace gk
