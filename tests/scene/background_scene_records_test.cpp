// The records of the glass ball, falling code, lake and rain ring scenes: byte-exact through the archive
// and through the JSON text, whose fields carry the names of their meanings; older versions leave out
// the fields they did not have.
#include <gtest/gtest.h>

#include <memory>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "scene/QX_2D_LightVariants.h"

namespace gk {
namespace {

std::vector<uint8_t> Write(std::unique_ptr<QX_2D_Light>& scene) {
  QX_IOF_W w;
  ArchiveWriterIO io(w);
  TransferPolymorphic(io, "scene", scene);
  return w.Bytes();
}

std::unique_ptr<QX_2D_Light> Read(const std::vector<uint8_t>& bytes) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader);
  std::unique_ptr<QX_2D_Light> scene;
  TransferPolymorphic(io, "scene", scene);
  EXPECT_EQ(reader.Remaining(), 0u);
  return scene;
}

struct Through {
  std::vector<uint8_t> bytes;
  std::string json;
};

// Scene -> archive -> scene -> JSON text -> scene -> archive.
Through ArchiveAndJson(std::unique_ptr<QX_2D_Light> scene, std::vector<uint8_t>& first) {
  first = Write(scene);
  std::unique_ptr<QX_2D_Light> read = Read(first);
  JsonWriterIO out;
  TransferPolymorphic(out, "scene", read);
  Through result;
  result.json = out.Result().dump(1);
  const Json text = Json::parse(result.json);  // the reader keeps a reference to it
  JsonReaderIO in(text);
  std::unique_ptr<QX_2D_Light> back;
  TransferPolymorphic(in, "scene", back);
  in.Finish();
  result.bytes = back ? Write(back) : std::vector<uint8_t>{};
  return result;
}

TEST(BackgroundSceneRecordsTest, RoundTripThroughArchiveAndJsonUnderMeaningfulNames) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QX_2D_Light>()> make;
    std::vector<const char*> fields;  // some of the JSON names of its own fields
  };
  const Case cases[] = {
      {"glass ball",
       [] {
         auto s = std::make_unique<QX_GlassBallLight>();
         s->InsideImage = {u"fish.png", 12};
         s->Centre = {-5, 700};
         s->DriftY = -33;
         s->RimColour = 0x00123456;
         return s;
       },
       {"ReflectionImage", "InsideImage", "Size", "Centre", "Refraction", "DriftX", "Spin", "GlassColour"}},
      {"falling code v2",
       [] {
         auto s = std::make_unique<QX_MatrixCodeLight>();
         s->GlyphImage = {u"common_res.dll", 40};
         s->Seed = -9;
         return s;
       },
       {"Columns", "TrailLength", "Density", "Dim", "HeadColour", "TrailColour", "GlyphImage"}},
      {"falling code v1",
       [] {
         auto s = std::make_unique<QX_MatrixCodeLight>();
         s->recordVersion = 1;
         return s;
       },
       {"Columns", "Speed"}},
      {"lake v2",
       [] {
         auto s = std::make_unique<FakeLake2D>();
         s->MaskId = u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}";
         s->MaskName = u"shore";
         s->WindAngle = -90;
         return s;
       },
       {"RippleSize", "RippleStrength", "Horizon", "WindAngle", "WaterColour", "MaskId", "MaskFlag"}},
      {"lake v1",
       [] {
         auto s = std::make_unique<FakeLake2D>();
         s->recordVersion = 1;
         return s;
       },
       {"MaskId", "MaskName", "MaskFlag"}},
      {"rain rings v2",
       [] {
         auto s = std::make_unique<QX_WaterRingLight>();
         s->Flatten = 45;
         return s;
       },
       {"Drops", "RingRadius", "RingWidth", "AreaTop", "Crests", "Strength", "Highlight", "Flatten"}},
      {"rain rings v1",
       [] {
         auto s = std::make_unique<QX_WaterRingLight>();
         s->recordVersion = 1;
         return s;
       },
       {"Flatten"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> first;
    const Through through = ArchiveAndJson(c.make(), first);
    EXPECT_EQ(through.bytes, first);
    for (const char* field : c.fields)
      EXPECT_NE(through.json.find(std::string("\"") + field + "\""), std::string::npos) << field;
    for (const char* old : {"\"Value0\"", "\"Int0\"", "\"Scaled0\"", "\"Colour0\"", "\"Image0\""})
      EXPECT_EQ(through.json.find(old), std::string::npos) << old;
  }
}

TEST(BackgroundSceneRecordsTest, OlderVersionsLeaveOutLaterFields) {
  // A version-1 lake is its mask link and the base record: 4 + 4 + 4 + 1 bytes of its own after the
  // header; a version-1 rain ring scene holds one int32.
  auto lake = std::make_unique<FakeLake2D>(), lake2 = std::make_unique<FakeLake2D>();
  lake->recordVersion = 1;
  std::unique_ptr<QX_2D_Light> a = std::move(lake), b = std::move(lake2);
  EXPECT_EQ(Write(b).size() - Write(a).size(), 10u * 4);
  auto rings = std::make_unique<QX_WaterRingLight>(), rings2 = std::make_unique<QX_WaterRingLight>();
  rings->recordVersion = 1;
  rings->Drops = 3;  // not stored in version 1
  std::unique_ptr<QX_2D_Light> c = std::move(rings), d = std::move(rings2);
  EXPECT_EQ(Write(d).size() - Write(c).size(), 9u * 4);
  auto read = Read(Write(c));
  EXPECT_EQ(dynamic_cast<QX_WaterRingLight&>(*read).Drops, 10u) << "the default";
}

}  // namespace
}  // namespace gk
