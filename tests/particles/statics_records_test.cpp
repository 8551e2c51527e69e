// Records of the placed sprites, flowers, discharges, explosions and texts: every stored version read
// through the registry, written back byte for byte (also from a copy and through the text form), and the
// fix-ups of older versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_W.h"
#include "document/RecordLayout.h"
#include "document/TestRecords.h"
#include "particles/ParticleTestSupport.h"
#include "particles/QX_DischargeFXConstructor.h"
#include "particles/QX_ExplosionConstructor.h"
#include "particles/QX_StatObjConstructor.h"
#include "particles/QX_StaticTextConstructor.h"

namespace gk {
namespace {

using Layout = test::RecordLayout;

// Sprite settings with a timeline that cycles (Mode 1) with 0.5 s fades; FlipV 1 and FlipH 0.
void SpriteBase(Layout& l, uint32_t version = 7) {
  // The nested headers follow one another in the byte stream. The tail grows with the version
  // passed in: version 4 (the base nested by a version 1 static object) stops after the single I32
  // at version > 3, while the default version 7 writes all five trailing fields.
  l.Header(u"QX_BaseSpriteProp", version);
  l.Header(u"QX_ViewObjCtrl", 2);
  // Six integer bounds spanning 0 to 1920 and 0 to 1080, the same size that PictureSizeScope in
  // the fixture sets.
  l.I32(0).I32(1920).I32(0).I32(1080).I32(0).I32(0);
  l.F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f).Bool(false).U32(50);
  l.Header(u"QX_ABObj_Constructor", 2).Str(u"Placed");
  l.Header(u"QX_TimeLineControl", 1).I32(1).I32(0).U32(100).U32(200).U32(300).U32(300).U32(50).U32(50).U32(0);
  l.U32(3).U32(120).U32(20).I32(1).U32(0x0000FFFF);
  l.F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).F32(1.0f);
  // Two resource keys written back to back; the second has stamp 0.
  l.Key(u"common_res.dll", 95).Key(u"", 0);
  l.U32(1).F32(0.0f).U32(4).F32(10.0f).Bool(true);
  // Each step below adds fields only above its version, so a lower version simply ends the record
  // earlier.
  if (version > 3) l.I32(0);
  if (version > 4) l.I32(1).I32(0);
  if (version > 5) l.I32(0);
  if (version > 6) l.U32(100);
}

// The centre fields match the bounds' midpoints: (350 + 450) / 2 = 400 and (275 + 325) / 2 = 300.
// The first case checks the 400 as centreX and the trailing 30 as the rotation.
void Stat(Layout& l, uint32_t version) {
  l.Header(u"QX_StatObjConstructor", version).I32(350).I32(450).I32(275).I32(325).I32(400).I32(300).U32(30);
  // A version 1 static object stores the two flips here, right after the rotation, and nests the
  // older base sprite version 4. The v1 case checks that they are still read as flipV 1 and flipH
  // 0.
  if (version < 2) l.I32(1).I32(0);
  SpriteBase(l, version < 2 ? 4 : 7);
}

// Version 2 adds two unsigned fields. The explosion case reads the 400 as its spriteWidth and the
// key stamp 77 on the next line as its effect link.
void StatBase(Layout& l, uint32_t version) {
  l.Header(u"QX_StatBaseFXCtrl", version).F32(320).F32(240).F32(0);
  if (version > 1) l.U32(90).U32(400);
  l.Header(u"QX_BaseFXCtrl", 1).Header(u"QX_FXParticleSystemCtrl", 1).Key(u"C:\\fx\\text.fxo", 77);
  SpriteBase(l);
}

// The two leading integers are read back as vertical alignment 1 (checked by the scrolling case)
// and horizontal alignment 2. The mixed-script string checks that non-ASCII UTF-16 text survives
// the round trip.
void Text(Layout& l, uint32_t version) {
  l.Header(u"QX_StaticTextConstructor", version).I32(1).I32(2).Str(u"Hello, Grüße, Привет");
  l.I32(40).U32(400).I32(1).Str(u"Times New Roman");
  // A version 1 text carries four old timing values here, which ApplyOldTiming in the v1 case
  // turns into an always-visible timeline.
  if (version < 2) l.U32(500).U32(700).U32(0).U32(1000);
  StatBase(l, 2);
}

using RecordCase = test::StoredRecordCase<QX_ABObj_Constructor>;

std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;
  // Each case lays its record into a fresh Layout, so the stored bytes of one case never share
  // state with another's.
  auto add = [&](std::string label, const std::function<void(Layout&)>& lay,
                 std::function<void(QX_ABObj_Constructor&)> check) {
    Layout l;
    lay(l);
    cases.push_back({std::move(label), l.Bytes(), std::move(check)});
  };
  add(
      "static object v2", [](Layout& l) { Stat(l, 2); },
      [](QX_ABObj_Constructor& c) {
        auto& s = dynamic_cast<QX_StatObjConstructor&>(c);
        EXPECT_EQ(s.objectRect.centreX.value, 400);
        EXPECT_EQ(s.rotation.value, 30u);
        EXPECT_EQ(s.flipV.value, 1);
      });
  add(
      "static object v1 keeps the flips after the rotation", [](Layout& l) { Stat(l, 1); },
      [](QX_ABObj_Constructor& c) {
        auto& s = dynamic_cast<QX_StatObjConstructor&>(c);
        EXPECT_EQ(s.flipV.value, 1);
        EXPECT_EQ(s.flipH.value, 0);
      });
  add(
      "flower", [](Layout& l) { l.Header(u"QX_FlowerConstructor", 1).F32(4.0f), Stat(l, 2); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(dynamic_cast<QX_FlowerConstructor&>(c).leanMax, 4.0f); });
  add(
      "discharge sprite", [](Layout& l) { l.Header(u"QX_DischargeConstructor", 1), Stat(l, 2); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(dynamic_cast<QX_DischargeConstructor&>(c).frameCount, 4u); });
  add(
      "bolt",
      [](Layout& l) {
        l.Header(u"QX_DischargeFXConstructor", 1).F32(10).F32(20).F32(0).F32(300).F32(220).F32(0);
        l.U32(30).I32(0).U32(0).U32(80);
        l.Header(u"QX_GlowEffectCtrl", 1).U32(0x00FF9900).U32(60);
        l.Header(u"QX_FXParticleSystemCtrl", 1).Key(u"common_res.dll", 97);
        SpriteBase(l);
      },
      [](QX_ABObj_Constructor& c) {
        auto& b = dynamic_cast<QX_DischargeFXConstructor&>(c);
        EXPECT_FLOAT_EQ(b.endPoint.value.x, 300);
        EXPECT_FLOAT_EQ(b.jitter.Scaled(), 0.3f);
        EXPECT_FLOAT_EQ(b.flipInterval.Scaled(), 0.1f);
        EXPECT_FLOAT_EQ(b.morphSpeed.Scaled(), 8.0f);
        EXPECT_EQ(b.boltStyle.value, 0);
        EXPECT_FLOAT_EQ(b.glowStrength.Scaled(), 0.6f);
      });
  // Returns a layout function bound to the version, so the v1 and v2 cases share one byte
  // description that differs only in the old timing block.
  auto explosion = [](uint32_t version) {
    return [version](Layout& l) {
      l.Header(u"QX_ExplosionConstructor", version).U32(30).U32(20).U32(50).U32(45).U32(80);
      // Five timing values that only version 1 stores. They sit between the first five fields and
      // the noise seed 1234 that the v2 case checks.
      if (version < 2) l.U32(1000).U32(3000).U32(2000).U32(500).U32(700);
      l.U32(1234).I32(0).U32(0x00112233);
      StatBase(l, 2);
    };
  };
  add("explosion v2", explosion(2), [](QX_ABObj_Constructor& c) {
    auto& e = dynamic_cast<QX_ExplosionConstructor&>(c);
    EXPECT_FLOAT_EQ(e.noiseParam1.Scaled(), 0.7f);
    EXPECT_FLOAT_EQ(e.driftSpeed.Scaled(), 0.4f);
    EXPECT_NEAR(e.driftDirection.xAxis[0], 0.7071f, 1e-4);
    EXPECT_EQ(e.noiseSeed.value, 1234u);
    EXPECT_EQ(e.spriteWidth.value, 400u);
    EXPECT_EQ(e.effectLink.key.stamp, 77);
    EXPECT_EQ(e.Timeline().fadeInTime.value, 50u) << "the timeline stored with the object";
  });
  add("explosion v1 timing becomes the running object's timeline", explosion(1), [](QX_ABObj_Constructor& c) {
    // ApplyOldTiming works on a clone. The stored object keeps the timeline it read, so writing it
    // back still yields the original bytes.
    auto running = c.Clone();
    dynamic_cast<QX_ExplosionConstructor&>(*running).ApplyOldTiming();
    EXPECT_EQ(c.Timeline().fadeInTime.value, 50u) << "the stored timeline is written back as read";
    const QX_TimeLineControl& t = running->Timeline();
    EXPECT_EQ(t.fadeInTime.value, 100u);
    EXPECT_EQ(t.shownDuration.min.value, 300u);
    EXPECT_EQ(t.shownDuration.max.value, 300u);
    EXPECT_EQ(t.fadeOutTime.value, 200u);
    EXPECT_EQ(t.hiddenDuration.min.value, 120u);
    EXPECT_EQ(t.mode.value, 1);
  });
  add(
      "static text v2", [](Layout& l) { Text(l, 2); },
      [](QX_ABObj_Constructor& c) {
        auto& t = dynamic_cast<QX_StaticTextConstructor&>(c);
        EXPECT_EQ(t.text.value, u"Hello, Grüße, Привет");
        EXPECT_EQ(t.font.value.faceName, u"Times New Roman");
        EXPECT_EQ(t.font.value.height, 40);
        EXPECT_EQ(t.hAlign.value, 2);
      });
  add(
      "static text v1 without a shown time is always visible", [](Layout& l) { Text(l, 1); },
      [](QX_ABObj_Constructor& c) {
        // As with the explosion, only the clone gets the old timing, so the stored object
        // round-trips unchanged.
        auto running = c.Clone();
        dynamic_cast<QX_StaticTextConstructor&>(*running).ApplyOldTiming();
        EXPECT_EQ(running->Timeline().mode.value, 0);
        EXPECT_EQ(running->Timeline().fadeInTime.value, 50u) << "the other old values are ignored";
      });
  add(
      "scrolling text",
      [](Layout& l) { l.Header(u"QX_ScrollingTextConstructor", 1).U32(4).I32(3), Text(l, 2); },
      [](QX_ABObj_Constructor& c) {
        auto& t = dynamic_cast<QX_ScrollingTextConstructor&>(c);
        EXPECT_EQ(t.scrollSpeed.value, 4u);
        EXPECT_EQ(t.scrollDirection.value, 3);
        EXPECT_EQ(t.vAlign.value, 1);
      });
  return cases;
}

// The record's leading header names its class, which selects the derived type that the checks then
// dynamic_cast to.
std::unique_ptr<QX_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

// The placement records hold the whole 1920 × 1080 picture, which copies rebuild from the picture size.
class PlacedAndTextRecords : public ::testing::Test {
 protected:
  // Held for each test's lifetime, so every case is read and copied against a 1920 × 1080 picture.
  test::PictureSizeScope size{1920, 1080};
};

TEST_F(PlacedAndTextRecords, ReadThroughTheRegistryAndWrittenBackByteForByte) {
  test::ExpectReadAndWrittenBackByteForByte(Cases());
}

TEST_F(PlacedAndTextRecords, TheTextFormGivesBackTheSameBytes) {
  test::ExpectTextFormGivesBackTheSameBytes(Cases());
}

TEST_F(PlacedAndTextRecords, NewObjectsCarryTheirKindsDefaultsAndCurrentVersions) {
  QX_DischargeFXConstructor bolt;
  EXPECT_EQ(bolt.effectLink.key.stamp, 97);
  EXPECT_EQ(bolt.sizeScale.value, 50u);
  EXPECT_EQ(bolt.blendMode.value, 1);
  EXPECT_EQ(bolt.colour.value, 0x00FFFFCCu);
  EXPECT_EQ(bolt.glowColour.value, 0x00FF9900u);
  EXPECT_FLOAT_EQ(bolt.jitter.Scaled(), 0.5f);
  EXPECT_FLOAT_EQ(bolt.flipInterval.Scaled(), 0.0f);
  EXPECT_FLOAT_EQ(bolt.morphSpeed.Scaled(), 5.0f);
  QX_ExplosionConstructor explosion;
  EXPECT_EQ(explosion.sizeScale.value, 250u);
  EXPECT_EQ(explosion.speedPercent.value, 100u);
  EXPECT_FLOAT_EQ(explosion.noiseParam1.Scaled(), 0.79f);
  EXPECT_FLOAT_EQ(explosion.driftSpeed.Scaled(), 0.25f);
  QX_StaticTextConstructor text;
  EXPECT_EQ(text.colour.value, 0x000000FFu);
  EXPECT_EQ(text.Timeline().timeMode.value, 1);
  EXPECT_EQ(text.font.value.faceName, u"Arial");
  QX_FlowerConstructor flower;
  EXPECT_FLOAT_EQ(flower.leanMax, 1.5f);
  EXPECT_EQ(flower.Timeline().timeMode.value, 2);

  // Each fresh object is paired with the record version it must write. Writing it, reading it
  // back, and writing again must give the version and identical bytes.
  std::vector<std::pair<std::unique_ptr<QX_ABObj_Constructor>, uint32_t>> made;
  made.emplace_back(std::make_unique<QX_StatObjConstructor>(), 2);
  made.emplace_back(std::make_unique<QX_FlowerConstructor>(), 1);
  made.emplace_back(std::make_unique<QX_DischargeConstructor>(), 1);
  made.emplace_back(std::make_unique<QX_DischargeFXConstructor>(), 1);
  made.emplace_back(std::make_unique<QX_ExplosionConstructor>(), 2);
  made.emplace_back(std::make_unique<QX_StaticTextConstructor>(), 2);
  made.emplace_back(std::make_unique<QX_ScrollingTextConstructor>(), 1);
  for (auto& [object, version] : made) {
    const std::vector<uint8_t> bytes = test::WriteRecord(*object);
    auto back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->recordVersion, version);
    EXPECT_EQ(test::WriteRecord(*back), bytes);
  }
}

}  // namespace
}  // namespace gk
