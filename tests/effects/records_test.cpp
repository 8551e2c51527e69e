// Effect records: read from the document's bytes, written back byte for byte, and carried through the
// JSON form of the authoring tool.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "document/ArchiveBytes.h"
#include "document/ClassRegistry.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/TestRecords.h"
#include "effects/FakeUndervater.h"
#include "effects/QX_WavesFX.h"

namespace gk {
namespace {

using test::ArchiveBytes;

// A fixed timeline record: class name, version 1, two ints, six u32 settings and a trailing 0. The
// byte comparisons below depend on these exact values.
void TimelineRecord(ArchiveBytes& b) {
  b.Str(u"QX_TimeLineControl").U32(1).I32(0).I32(0);
  for (uint32_t v : {100u, 200u, 300u, 400u, 50u, 50u}) b.U32(v);
  b.U32(0);
}

// The "QX_FX_Constructor" base record of the given version.
void FxRecord(ArchiveBytes& b, uint32_t version, uint32_t speed, const qx_string& guid, int64_t effectId) {
  b.Str(u"QX_FX_Constructor").U32(version).U32(speed).I32(0).Str(guid).Str(u"").U8(1);
  b.Key(u"common_res.dll", effectId);
  // Version 2 adds the stored BrushScale of 50.
  if (version > 1) b.U32(50);
  if (version > 2) {
    // Version 3 adds twelve floats, the xyz of the four quad corners, then Reserved. Corner 3's z
    // is float 11, so it reads 110.
    for (int i = 0; i < 12; ++i) b.F32(static_cast<float>(i) * 10.0f);
    b.I32(7);
  }
  b.Str(u"QX_ABObj_Constructor").U32(2).Str(u"Wave brush");
  TimelineRecord(b);
}

// A waves record, version 1, with its five own fields, followed by the base record. The base
// carries speed 25, the wave mask GUID and effect id 77.
std::vector<uint8_t> WaveBrush(uint32_t fxVersion) {
  ArchiveBytes b;
  b.Str(u"QX_WavesFX").U32(1).U32(50).U32(50).U32(0).I32(0);
  FxRecord(b, fxVersion, 25, u"{B9448484-3BF8-4F41-BE94-608D2B0EFB80}", 77);
  return b.data;
}

TEST(EffectRecordsTest, TheDemoWaveBrushReadsAsStoredAndWritesBackTheSameBytes) {
  for (uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> bytes = WaveBrush(version);
    auto waves = test::ReadRecord<QX_WavesFX>(bytes);
    EXPECT_EQ(waves->Amplitude.value, 50u);
    EXPECT_FLOAT_EQ(waves->Amplitude.Scaled(), 0.0125f);
    EXPECT_FLOAT_EQ(waves->Wavelength.Scaled(), 0.026f);
    EXPECT_EQ(waves->Speed.value, 25u);
    EXPECT_FLOAT_EQ(waves->Speed.Scaled(), 25.0f);
    EXPECT_EQ(waves->MaskId, test::WaveMaskGuid());
    EXPECT_EQ(waves->EffectFile.key, (ResourceKey{u"common_res.dll", 77}));
    EXPECT_EQ(waves->MaskFlag, 1);
    EXPECT_EQ(waves->name, u"Wave brush");
    EXPECT_FLOAT_EQ(waves->BrushScale.Scaled(), 1.0f);  // stored 50 or, in version 1, the default 50
    if (version > 2) {
      EXPECT_FLOAT_EQ(waves->BrushQuad.corners[3].value.z, 110.0f);
      EXPECT_EQ(waves->Reserved.value, 7);
    }
    // Writing must give back every byte, including the fields that only some versions carry.
    EXPECT_EQ(test::WriteRecord(*waves), bytes);
  }
}

TEST(EffectRecordsTest, AMalformedMaskGuidFailsTheRead) {
  ArchiveBytes b;
  b.Str(u"QX_WavesFX").U32(1).U32(50).U32(50).U32(0).I32(0);
  FxRecord(b, 3, 25, u"{not a guid}", 77);
  // A GUID that does not parse stops the whole read with DocumentError rather than leaving a
  // default mask.
  EXPECT_THROW(test::ReadRecord<QX_WavesFX>(b.data), DocumentError);
}

using test::ThroughJsonText;

std::unique_ptr<QX_2D_Light> ReadScene(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_2D_Light>(bytes);
}

TEST(FakeUndervaterRecordTest, AVersionOneRecordStoresTwiceTheSpeedAndWritesBackAsRead) {
  for (uint32_t stored : {51u, 50u, 0u}) {
    SCOPED_TRACE(stored);
    ArchiveBytes b;
    b.Str(u"FakeUndervater").U32(1).U32(stored).Str(u"QX_2D_Light").U32(1);
    std::unique_ptr<QX_2D_Light> scene = ReadScene(b.data);
    auto* underwater = dynamic_cast<FakeUndervater*>(scene.get());
    ASSERT_NE(underwater, nullptr);
    // Version 1 stores twice the speed, and integer division drops a half: 51 reads as 25.
    EXPECT_EQ(underwater->Underwater.Speed.value, stored / 2);
    // The bytes written back still hold the stored 51, 50 or 0, not twice the halved speed.
    EXPECT_EQ(test::WriteRecord(*scene), b.data);
  }
}

TEST(FakeUndervaterRecordTest, AVersionTwoRecordCarriesTheWholeUnderwaterEffect) {
  FakeUndervater scene;
  scene.Picture = {u"C:\\pictures\\sea.jpg", 1234};
  scene.Underwater.Amplitude.SetValue(77);
  scene.Underwater.Period.SetValue(12);
  scene.Underwater.Speed.SetValue(40);
  const std::vector<uint8_t> bytes = test::WriteRecord(scene);
  std::unique_ptr<QX_2D_Light> read = ReadScene(bytes);
  auto* underwater = dynamic_cast<FakeUndervater*>(read.get());
  ASSERT_NE(underwater, nullptr);
  EXPECT_EQ(underwater->Underwater.Amplitude.value, 77u);
  // A stored 12 scales to 12 × 0.002 + 0.001 = 0.025.
  EXPECT_FLOAT_EQ(underwater->Underwater.Period.Scaled(), 12 * 0.002f + 0.001f);
  EXPECT_EQ(underwater->Underwater.Speed.value, 40u);
  // Key 88 is not set here; it comes back from writing and reading the record.
  EXPECT_EQ(underwater->Underwater.EffectFile.key, (ResourceKey{u"common_res.dll", 88}));
  EXPECT_EQ(underwater->Picture, scene.Picture);
  EXPECT_EQ(test::WriteRecord(*read), bytes);

  // A trip through the tool's JSON form must also reproduce the same bytes.
  EXPECT_EQ(ThroughJsonText(read), bytes);
}

}  // namespace
}  // namespace gk
