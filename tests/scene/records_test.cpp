// Reading and writing show documents: byte-exact round trips, version fix-ups, and documents that
// must fail with a reason instead of crashing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/ArchiveFieldIO.h"
#include "document/DocumentError.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "scene/QX_2D_LightVariants.h"
#include "scene/SceneDocument.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

// An 8×4 PNG whose left half (x < 4) is red and right half blue, so every slide carries real image
// bytes to encode and read back.
std::vector<uint8_t> Picture() {
  return test::MakePng(8, 4, [](uint32_t x, uint32_t) { return x < 4 ? 0xFF0000u : 0x0000FFu; });
}

// Three slides with the same picture; only slide 1 has its camera on, which the byte-for-byte test
// checks after loading.
std::vector<uint8_t> ThreeSlides() {
  std::vector<test::SlideSetup> slides(3);
  for (auto& s : slides) s.picture = Picture();
  slides[1].camera = true;
  return test::MakeShowBytes(std::move(slides));
}

// Writes one record, reads it back into a fresh object of the same class and writes that again.
template <class T>
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> RoundTrip(T& original, T& copy) {
  // The first write has its own block, so its IO object's lifetime ends before first.Bytes() is
  // taken and read back.
  QX_IOF_W first;
  {
    ArchiveWriterIO io(first);
    TransferItem(io, "record", original);
  }
  ResourceBuffer buffer(first.Bytes().data(), first.Bytes().size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO in(reader, ArchiveReaderIO::EmptyValues::Replace);
  TransferItem(in, "record", copy);
  // Zero bytes remaining shows that the read consumed exactly what the first write produced, with
  // no field left unread.
  EXPECT_EQ(reader.Remaining(), 0u);
  QX_IOF_W second;
  ArchiveWriterIO out(second);
  TransferItem(out, "record", copy);
  // Both byte sequences are returned, and callers compare them: equal output means the copy kept
  // every field the writer emits.
  return {first.Bytes(), second.Bytes()};
}

TEST(SceneDocumentTest, ReadsWhatItWritesByteForByte) {
  const auto bytes = ThreeSlides();
  // The current resource table is taken before loading so the check after the load can show that
  // loading alone leaves it unchanged.
  const QX_DocResManager* const current = QX_DocResManager::Current();
  SceneDocument doc = LoadSceneDocument(bytes);
  ASSERT_EQ(doc.slideshow->slides.size(), 3u);
  EXPECT_EQ(doc.header, u"VNT v 4.0.0");
  EXPECT_EQ(doc.slideshow->slides[1]->scene->Camera.Enabled, 1);
  // Slide names count from zero, so the third slide is "Slide 2".
  EXPECT_EQ(doc.slideshow->slides[2]->SlideName, u"Slide 2");
  EXPECT_EQ(QX_DocResManager::Current(), current) << "a show context, not the load, makes a table current";
  EXPECT_EQ(WriteSceneDocument(doc), bytes);
}

TEST(SceneDocumentTest, AcceptsAnyHeaderAndEmptyLists) {
  // An empty header and an arbitrary one both survive the round trip, so the reader does not hold
  // the header to one fixed value.
  for (const char16_t* header : {u"", u"something else"}) {
    SceneDocument doc = test::MakeShow({});
    doc.header = header;
    SceneDocument read = LoadSceneDocument(WriteSceneDocument(doc));
    EXPECT_EQ(read.header, header);
    EXPECT_TRUE(read.slideshow->slides.empty());
    EXPECT_TRUE(read.slideshow->audioFiles.empty());
  }
}

TEST(SceneDocumentTest, BytesAfterTheResourceTableAreKeptAsideAndOtherwiseIgnored) {
  // A newer authoring tool may append data: the show plays as without it, and writing gives it back.
  const auto plain = ThreeSlides();
  auto bytes = plain;
  bytes.insert(bytes.end(), {0x00, 0x07, 0xFF});
  SceneDocument doc = LoadSceneDocument(bytes);
  EXPECT_EQ(doc.trailing, (std::vector<uint8_t>{0x00, 0x07, 0xFF}));
  // trailingOffset is the length of the unmodified document, which is where the appended bytes
  // begin.
  EXPECT_EQ(doc.trailingOffset, plain.size());
  EXPECT_EQ(doc.slideshow->slides.size(), LoadSceneDocument(plain).slideshow->slides.size());
  EXPECT_EQ(WriteSceneDocument(doc), bytes);
  // A document with nothing appended leaves trailing empty.
  EXPECT_TRUE(LoadSceneDocument(plain).trailing.empty());
}

TEST(SceneDocumentTest, UnknownSceneClassFailsTheWholeLoad) {
  auto bytes = ThreeSlides();
  // The scene class written in lower case is not a registered name.
  const std::u16string name = u"QX_2D_Light";
  // The class name as UTF-16 little-endian bytes, each character followed by a zero byte; the
  // assertion after the search confirms it appears that way in the document.
  std::vector<uint8_t> needle;
  for (char16_t c : name) {
    needle.push_back(static_cast<uint8_t>(c));
    needle.push_back(0);
  }
  auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(it, bytes.end());
  *(it + 2 * 3) = 'x';  // "QX_xD_Light"
  try {
    LoadSceneDocument(bytes);
    FAIL() << "an unknown class was accepted";
  } catch (const DocumentError& e) {
    // The exception carries both a code and a message naming the class that was not found.
    EXPECT_EQ(e.Code(), 0x8200000Bu);
    EXPECT_NE(std::string(e.what()).find("QX_xD_Light"), std::string::npos) << e.what();
  }
}

TEST(SceneDocumentTest, EveryTruncationFailsWithAReason) {
  const auto bytes = ThreeSlides();
  // Every cut length from 0 to 399 is tried, then every 97th (400, 497, 594, …), which keeps the
  // loop short on a large document.
  for (size_t n = 0; n < bytes.size(); n += (n < 400 ? 1 : 97)) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    // Each cut, including the empty input at n = 0, must throw DocumentError rather than crash or
    // return a partial document.
    EXPECT_THROW(LoadSceneDocument(cut), DocumentError) << "cut at " << n;
  }
}

TEST(SlideRecordTest, OldEditorDurationIsCountedInHundredthsAndWrittenBackAsStored) {
  QX_SlideContainer slide;
  slide.scene = std::make_shared<QX_2D_Light>();
  slide.recordVersion = 3;
  // A version-3 record stores seconds.
  QX_IOF_W w;
  ArchiveWriterIO io(w);
  qx_string cls = u"QX_SlideContainer";
  // The slide record is written by hand, field by field, under version 3, so reading it goes
  // through the old-version path.
  uint32_t v = 3;
  io.BeginRecord("slide", cls, v);
  uint32_t fadeIn = 1, fadeOut = 1, show = 10, seconds = 10;
  int32_t option = 0;
  qx_string name = u"Slide 0";
  io.UInt("FadeIn", fadeIn);
  io.UInt("FadeOut", fadeOut);
  io.UInt("Show", show);
  io.Int("SlideOption", option);
  io.String("SlideName", name);
  io.UInt("EditorDuration", seconds);
  TransferItem(io, "Scene", *slide.scene);
  uint32_t none = 0;
  io.UInt("Objects", none);
  io.UInt("Sounds", none);
  io.EndRecord();

  ResourceBuffer buffer(w.Bytes().data(), w.Bytes().size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO in(reader);
  QX_SlideContainer read;
  TransferItem(in, "slide", read);
  // The 10 stored seconds come back as 1000 hundredths.
  EXPECT_EQ(read.EditorDuration(), 1000u);
  QX_IOF_W again;
  ArchiveWriterIO out(again);
  TransferItem(out, "slide", read);
  // Writing the read slide reproduces the original bytes, so the stored 10 is written back, not
  // the converted 1000.
  EXPECT_EQ(again.Bytes(), w.Bytes());
}

TEST(SceneRecordTest, SceneVariantsRoundTrip) {
  // fill sets the fields every scene type shares, so each of the four round trips covers them
  // along with its own fields.
  auto fill = [](QX_2D_Light& s) {
    s.Picture = {u"C:\\a.jpg", 123456789};
    s.Camera.Enabled = 1;
    s.Camera.Zoom = 150;
    s.Camera.Speed = 100;
    s.Camera.BorderImage = {u"common_res.dll", 9};
  };
  {
    QX_GlassBallLight a, b;
    fill(a);
    a.ShadowImage = {u"x.png", 5};
    a.Centre = {3, -4};
    a.Shadow = -7;
    a.RimColour = 0x00112233;
    auto [first, second] = RoundTrip(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(b.Camera.Zoom, 150u);
    EXPECT_EQ(b.Shadow, -7);
    EXPECT_EQ(b.ShadowImage.name, u"x.png");
  }
  {
    QX_MatrixCodeLight a, b;
    fill(a);
    a.GlyphImage = {u"m.png", 1};
    auto [first, second] = RoundTrip(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(b.GlyphImage.name, u"m.png");
  }
  {
    FakeLake2D a, b;
    fill(a);
    a.MaskId = u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}";
    a.MaskFlag = false;
    a.Speed = 77;
    auto [first, second] = RoundTrip(a, b);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(b.MaskFlag);
    EXPECT_EQ(b.Speed, 77u);
  }
  {
    QX_WaterRingLight a, b;
    fill(a);
    a.Highlight = 9;
    a.Flatten = -1;
    auto [first, second] = RoundTrip(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(b.Highlight, 9u);
    EXPECT_EQ(b.Flatten, -1);
    // The border image stamp set by fill survives through the derived type's record.
    EXPECT_EQ(b.Camera.BorderImage.stamp, 9);
  }
}

TEST(SceneRecordTest, OldVersionsLeaveOutLaterFields) {
  struct Case {
    uint32_t version;
    bool hasPicture, hasCamera;
  };
  // Version 1 has neither picture nor camera, version 2 adds the picture, and 3 and later (9 here)
  // have both; fields a version leaves out are not written and stay at their defaults in b.
  for (Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}, Case{9, true, true}}) {
    QX_2D_Light a, b;
    a.recordVersion = c.version;
    a.Picture = {u"p.png", 42};
    a.Camera.Enabled = 1;
    auto [first, second] = RoundTrip(a, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(b.Picture.stamp == 42, c.hasPicture) << c.version;
    EXPECT_EQ(b.Camera.Enabled == 1, c.hasCamera) << c.version;
  }
}

}  // namespace
}  // namespace gk

namespace gk {
namespace {}  // namespace
}  // namespace gk
