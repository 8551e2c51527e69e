// JPEG pictures read a band of rows at a time: the same pixels as the whole-picture decoder (as B, G, R,
// A), whatever the band size, and damaged or oversized pictures refused with a reason, the size before
// any pixel memory is asked for.
#include <gtest/gtest.h>

#include "PictureTestSupport.h"
#include "document/AllocationProbe.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/JpegRowReader.h"

namespace gk::image {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole picture in bands of `band` rows; empty with the reason when the reader stops early.
Bytes ReadAll(const Bytes& jpeg, uint32_t band, std::string* reason) {
  auto reader = JpegRowReader::Open(jpeg, reason);
  if (!reader) return {};
  const size_t stride = size_t(reader->Width()) * 4;
  Bytes all(stride * reader->Height());
  while (reader->RowsRead() < reader->Height()) {
    const uint32_t at = reader->RowsRead();
    const uint32_t read = reader->Read(all.data() + stride * at, band, reason);
    if (read == 0) return {};
    EXPECT_LE(read, band);
  }
  return all;
}

TEST(JpegRowReaderTest, BandsHoldThePixelsOfTheWholePicture) {
  struct Case {
    const char* name;
    Bytes jpeg;
  };
  const Case cases[] = {
      {"blocks.jpg", testing::Fixture("blocks.jpg")},
      {"blocks_420.jpg", testing::Fixture("blocks_420.jpg")},
      {"colour 4:2:0, odd size", testing::Jpeg(203, 117)},
      {"grey", testing::Jpeg(96, 61, true)},
      {"progressive", testing::Jpeg(150, 90, false, TJFLAG_PROGRESSIVE)},
  };
  for (const Case& c : cases) {
    const auto whole = DecodeJpeg(c.jpeg, nullptr);
    ASSERT_TRUE(whole) << c.name;
    for (uint32_t band : {1u, 7u, 16u, 100000u}) {
      std::string reason;
      const Bytes bgra = ReadAll(c.jpeg, band, &reason);
      ASSERT_EQ(bgra.size(), whole->rgba.size()) << c.name << ", bands of " << band << ": " << reason;
      for (size_t i = 0; i < bgra.size(); i += 4) {
        const uint8_t rgba[4] = {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
        ASSERT_TRUE(std::equal(rgba, rgba + 4, whole->rgba.begin() + i)) << c.name << ", byte " << i;
      }
    }
  }
}

TEST(JpegRowReaderTest, DamagedAndOversizedPicturesAreRefusedWithAReason) {
  // Every truncation of a picture: refused at the start or at some band, never read whole.
  for (const Bytes& whole :
       {testing::Fixture("blocks.jpg"), testing::Jpeg(64, 48, false, TJFLAG_PROGRESSIVE)}) {
    for (size_t n = 0; n < whole.size(); ++n) {
      std::string reason;
      EXPECT_TRUE(ReadAll(Bytes(whole.begin(), whole.begin() + n), 3, &reason).empty()) << "cut to " << n;
      EXPECT_EQ(reason.rfind("JPEG: ", 0), 0u) << "cut to " << n << ": " << reason;
    }
  }
  // A frame header claiming a huge picture: refused before the decoder asks for memory for it.
  Bytes huge = testing::Fixture("blocks.jpg");
  for (size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xFF, huge[i + 6] = 0xDC;  // height 65500
      huge[i + 7] = 0xFF, huge[i + 8] = 0xDC;  // width 65500
      break;
    }
  std::string reason;
  gk::test::ResetLargestAllocation();
  EXPECT_FALSE(JpegRowReader::Open(huge, &reason));
  EXPECT_LT(gk::test::LargestAllocation(), size_t{1} << 20);
  EXPECT_NE(reason.find("JPEG: the picture is 65500 x 65500 pixels"), std::string::npos) << reason;
  // After a refusal the reader gives nothing more.
  Bytes cut = testing::Jpeg(64, 64);
  cut.resize(cut.size() / 2);
  auto reader = JpegRowReader::Open(cut, &reason);
  ASSERT_TRUE(reader) << reason;
  Bytes rows(64 * 4 * 64);
  EXPECT_EQ(reader->Read(rows.data(), 64, &reason), 0u);
  EXPECT_EQ(reader->Read(rows.data(), 64, &reason), 0u);
}

}  // namespace
}  // namespace gk::image
