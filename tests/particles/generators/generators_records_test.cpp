// The archived records of the particle generators: laid out field by field as the authoring tool writes
// them (older versions included), read through the class registry, written back byte for byte (also
// from a copy and through the text form).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_W.h"
#include "document/RecordLayout.h"
#include "document/TestRecords.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_Firework.h"
#include "particles/generators/QX_LightningGN.h"
#include "particles/generators/QX_RadialRays.h"
#include "particles/generators/QX_SingleRectGN.h"
#include "particles/generators/QX_Smoke.h"

namespace gk {
namespace {

using Layout = test::RecordLayout;

// The generator base as each version stores it, with a timeline that cycles with 1.5 s fades.
void GeneratorBase(Layout& l, uint32_t version = 3) {
  // Version 1 has no source points. Version 2 adds a count and two points. Version 3 adds
  // LifeTime, EmitRate, SizeGrowth, EmitSpeed and the Emitting flag, in that order, as the checks
  // read them.
  l.Header(u"QX_ParticleGenerator", version);
  if (version > 1) l.U32(2).Point(10, 20, 0).Point(30, 40, 0);
  if (version >= 3) l.U32(25).U32(4).U32(30).U32(80).I32(1);
  l.Header(u"QX_ABObj_Constructor", 2).Str(u"Generator");
  l.Header(u"QX_TimeLineControl", 1).I32(1).I32(1).U32(0).U32(0).U32(200).U32(300).U32(150).U32(150).U32(0);
}

// Two image keys follow the count, then one more key, then a colour, a transparency of 10, a
// second colour, a transparency of 50 and a blend flag. Version 2 adds the two mirror flags.
void TexBase(Layout& l, uint32_t version = 2, uint32_t generatorVersion = 3) {
  l.Header(u"QX_TexParticleGenerator", version);
  l.U32(2).Key(u"C:\\sprites\\spark.png", 1765000001).Key(u"common_res.dll", 41);
  l.Key(u"common_res.dll", 151);
  l.U32(0x0000C0FF).U32(10).U32(0x00FF8040).U32(50).I32(1);
  if (version >= 2) l.I32(1).I32(0);
  GeneratorBase(l, generatorVersion);
}

void AirBrush(Layout& l) {
  // DotSize 24 followed by a count of three dots and their points.
  l.Header(u"QX_AirBrush", 1).U32(24).U32(3).Point(100, 50, 0).Point(200, 60, 0).Point(300, 70, 0);
  TexBase(l);
}

void OriginValues(Layout& l) {
  // Firework and smoke read these as OriginLife (100 → 4 s), OriginRate 20, PuffSize 64, an emit
  // angle of 90, GeneratorSpeed (50 → 1) and the emitter position.
  l.U32(100).U32(20).U32(64).U32(90).U32(50).Point(640, 600, 0);
  TexBase(l);
}

void StaticBase(Layout& l) {
  // The comma operator chains the texture base after the emitter position (400, 300), which the
  // plant check reads back.
  l.Header(u"QX_StaticGenerator", 1).Point(400, 300, 0), TexBase(l);
}

void RectBase(Layout& l, uint32_t version = 2) {
  l.Header(u"QX_SingleRectGN", version);
  l.Point(100, 400, 0).Point(100, 100, 0).Point(200, 400, 0).Point(200, 100, 0);
  // Version 1 quads carry two floats after the four corners.
  if (version < 2) l.F32(1.5f).F32(-2.0f);
  StaticBase(l);
}

void Lightning(Layout& l, uint32_t version) {
  l.Header(u"QX_LightningGN", version)
      .U32(6)
      .U32(5)
      .U32(50)
      .U32(1234)
      .U32(60)
      .U32(40)
      .U32(70)
      .U32(3)
      .U32(2)
      .U32(1);
  // Only version 1 stores these seven old timeline values; OldTimeline[6] reads back the last one,
  // 8.
  if (version < 2) l.U32(5000).U32(9000).U32(1500).U32(2500).U32(800).U32(7).U32(8);
  l.U32(30).U32(24).I32(0);
  l.Header(u"QX_StringGenerator", 1).Point(100, 50, 0).Point(300, 500, 0);
  TexBase(l);
}

using RecordCase = test::StoredRecordCase<QX_ABObj_Constructor>;

template <class T>
T& As(QX_ABObj_Constructor& c) {
  // A reference dynamic_cast throws std::bad_cast if the registry built another class, so a wrong
  // type fails the case.
  return dynamic_cast<T&>(c);
}

std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;
  // Each case stores its label, the laid-out bytes and a check to run on the object read from
  // them.
  auto add = [&](std::string label, const std::function<void(Layout&)>& lay,
                 std::function<void(QX_ABObj_Constructor&)> check) {
    Layout l;
    lay(l);
    cases.push_back({std::move(label), l.Bytes(), std::move(check)});
  };
  add(
      "bling",
      [](Layout& l) { l.Header(u"QX_Bling", 2).U32(50).U32(150).U32(50).U32(25).U32(20), AirBrush(l); },
      [](QX_ABObj_Constructor& c) {
        auto& b = As<QX_Bling>(c);
        EXPECT_FLOAT_EQ(b.GrowTime.Seconds(), 0.5f);
        EXPECT_FLOAT_EQ(b.ShrinkTime.Seconds(), 1.5f);
        // The same raw value can scale differently per field: 50 gives GrowTime 0.5 s but
        // LifeSpeed 1.0.
        EXPECT_FLOAT_EQ(b.LifeSpeed.Scaled(), 1.0f);
        EXPECT_FLOAT_EQ(b.MinSize.Scaled(), 0.2f);
        EXPECT_EQ(b.DotSize.value, 24u);
        ASSERT_EQ(b.Dots.size(), 3u);
        EXPECT_FLOAT_EQ(b.Dots.back().position.x, 300);
        EXPECT_EQ(b.Images.size(), 2u);
        // Transparency 10 leaves 90 % of 255, truncated to 229; transparency 50 gives 127.
        EXPECT_EQ(b.Opacity1(), 229);  // 10 % transparent
        EXPECT_EQ(b.Opacity2(), 127);
        EXPECT_EQ(b.GenBlend.value, 1);
        EXPECT_EQ(b.MirrorV.value, 1);
        EXPECT_EQ(b.SourcePoints.size(), 2u);
        // The bling reads the base's raw LifeTime 25 as 25, while the firework below scales the
        // same 25 to 0.25.
        EXPECT_FLOAT_EQ(b.LifeTime.Scaled(), 25.0f);
        EXPECT_EQ(b.Emitting.value, 1);
        EXPECT_EQ(b.name, u"Generator");
      });
  add(
      "bling v1", [](Layout& l) { l.Header(u"QX_Bling", 1).U32(50).U32(150).U32(50), AirBrush(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(As<QX_Bling>(c).SpinSpeed.value, 0u); });
  add(
      "custom air brush",
      [](Layout& l) {
        l.Header(u"QX_CustomAirBrush", 1).Key(u"C:\\brush\\leaf.png", 77).U32(100), AirBrush(l);
      },
      [](QX_ABObj_Constructor& c) {
        auto& b = As<QX_CustomAirBrush>(c);
        EXPECT_EQ(b.BrushImage.key.stamp, 77);
        EXPECT_FLOAT_EQ(b.AnimSpeed.Scaled(), 1.0f);
      });
  add(
      "twinkling stars", [](Layout& l) { l.Header(u"QX_TwinklingStars", 1).U32(100), AirBrush(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(As<QX_TwinklingStars>(c).TwinkleSpeed.Scaled(), 2.0f); });
  add(
      "firework",
      [](Layout& l) { l.Header(u"QX_FireworkSimple", 1).U32(12).U32(16).U32(50).U32(75), OriginValues(l); },
      [](QX_ABObj_Constructor& c) {
        auto& f = As<QX_FireworkSimple>(c);
        EXPECT_EQ(f.ShellCount.value, 12u);
        EXPECT_FLOAT_EQ(f.LaunchSpeed.Scaled(), 200.0f);
        EXPECT_FLOAT_EQ(f.GlowScale.Scaled(), 4.0f);
        EXPECT_FLOAT_EQ(f.OriginLife.Scaled(), 4.0f);
        EXPECT_EQ(f.EmitSector.angle.value, 90u);
        EXPECT_FLOAT_EQ(f.GeneratorSpeed.Scaled(), 1.0f);
        EXPECT_FLOAT_EQ(f.EmitterPosition.value.y, 600);
        // The generator's emission settings in the firework's units.
        EXPECT_FLOAT_EQ(f.LifeTime.Scaled(), 0.25f);
        EXPECT_FLOAT_EQ(f.EmitRate.Scaled(), 9.0f);
        EXPECT_FLOAT_EQ(f.SizeGrowth.Scaled(), 3.0f);
        EXPECT_FLOAT_EQ(f.EmitSpeed.Scaled(), 80.0f);
      });
  add(
      "smoke", [](Layout& l) { l.Header(u"QX_Smoke", 1).U32(60), OriginValues(l); },
      [](QX_ABObj_Constructor& c) {
        auto& s = As<QX_Smoke>(c);
        // The raw 60 is scaled to 20, the same wind the motion test treats as 20 px/s².
        EXPECT_FLOAT_EQ(s.Wind.Scaled(), 20.0f);
        EXPECT_EQ(s.OriginRate.value, 20u);
        EXPECT_EQ(s.PuffSize.value, 64u);
      });
  add(
      "plant", [](Layout& l) { l.Header(u"QX_Plant", 1).U32(50).U32(20).U32(100).U32(50), RectBase(l); },
      [](QX_ABObj_Constructor& c) {
        auto& p = As<QX_Plant>(c);
        EXPECT_FLOAT_EQ(p.Frequency.Scaled(), 2.0f);
        EXPECT_FLOAT_EQ(p.WMagnitude.Scaled(), 0.2f);
        EXPECT_FLOAT_EQ(p.BMagnitude.Scaled(), 0.1f);
        // The fourth corner written by RectBase is (200, 100).
        EXPECT_FLOAT_EQ(p.Rect.corners[3].value.x, 200);
        EXPECT_FLOAT_EQ(p.EmitterPosition.value.x, 400);
      });
  add(
      "plant with an older quad",
      [](Layout& l) { l.Header(u"QX_Plant", 1).U32(50).U32(20).U32(100).U32(50), RectBase(l, 1); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(As<QX_Plant>(c).Rect.corners[1].value.y, 100); });
  add(
      "static animation", [](Layout& l) { l.Header(u"QX_StaticAnimation", 1).U32(100).I32(1), RectBase(l); },
      [](QX_ABObj_Constructor& c) {
        auto& a = As<QX_StaticAnimation>(c);
        EXPECT_EQ(a.Reverse.value, 1);
        EXPECT_FLOAT_EQ(a.AnimSpeed.Scaled(), 1.0f);
      });
  add(
      "radial rays",
      [](Layout& l) {
        l.Header(u"QX_RadialRays", 1)
            .U32(300)
            .U32(20)
            .U32(12)
            .I32(1)
            .I32(1)
            .U32(77)
            .U32(40)
            .U32(25)
            .I32(2)
            .U32(100)
            .U32(50);
        StaticBase(l);
      },
      [](QX_ABObj_Constructor& c) {
        auto& r = As<QX_RadialRays>(c);
        EXPECT_EQ(r.RayCount.value, 12u);
        EXPECT_EQ(r.RaySeed.value, 77u);
        EXPECT_FLOAT_EQ(r.Uniformity.Scaled(), 0.6f);
        EXPECT_FLOAT_EQ(r.RotationSpeed.Scaled(), 0.5f);
        EXPECT_FLOAT_EQ(r.MinFactor.Scaled(), 0.0f);
        EXPECT_FLOAT_EQ(r.SwingAmplitude.Scaled(), 1.0f);
      });
  add(
      "lightning", [](Layout& l) { Lightning(l, 2); },
      [](QX_ABObj_Constructor& c) {
        auto& g = As<QX_LightningGN>(c);
        EXPECT_EQ(g.Generations.value, 5u);
        EXPECT_FLOAT_EQ(g.Jaggedness.Scaled(), 0.2f);
        EXPECT_FLOAT_EQ(g.BranchAngle.Scaled(), 0.62831855f);
        EXPECT_FLOAT_EQ(g.TaperStart.Scaled(), 0.3f);
        EXPECT_FLOAT_EQ(g.Flicker.Scaled(), 0.3f);
        EXPECT_FLOAT_EQ(g.End.value.y, 500);
      });
  add(
      "lightning v1", [](Layout& l) { Lightning(l, 1); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(As<QX_LightningGN>(c).OldTimeline[6], 8u); });
  // Older generator bases: no source points (v1), the emission settings' old defaults (v1, v2), no
  // mirrors (texture base v1).
  add(
      "old bases",
      [](Layout& l) {
        // TwinkleSpeed 0, an air brush with DotSize 8 and no dots, then a version 1 texture base
        // over a version 1 generator base.
        l.Header(u"QX_TwinklingStars", 1).U32(0), l.Header(u"QX_AirBrush", 1).U32(8).U32(0), TexBase(l, 1, 1);
      },
      [](QX_ABObj_Constructor& c) {
        auto& s = As<QX_TwinklingStars>(c);
        EXPECT_TRUE(s.SourcePoints.empty());
        // The old defaults apply because a version 1 generator base stores no emission settings.
        EXPECT_EQ(s.LifeTime.value, 20u);
        EXPECT_EQ(s.EmitRate.value, 30u);
        EXPECT_EQ(s.MirrorV.value, 0);
      });
  return cases;
}

std::unique_ptr<QX_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

TEST(GeneratorRecords, ReadThroughTheRegistryAndWrittenBackByteForByte) {
  test::ExpectReadAndWrittenBackByteForByte(Cases());
}

TEST(GeneratorRecords, TheTextFormGivesBackTheSameBytes) {
  test::ExpectTextFormGivesBackTheSameBytes(Cases());
}

TEST(GeneratorRecords, NewObjectsWriteTheirCurrentVersionsAndDefaults) {
  const std::pair<const char16_t*, uint32_t> kinds[] = {
      {u"QX_Bling", 2},           {u"QX_CustomAirBrush", 1}, {u"QX_TwinklingStars", 1},
      {u"QX_FireworkSimple", 1},  {u"QX_LightningGN", 2},    {u"QX_Plant", 1},
      {u"QX_StaticAnimation", 1}, {u"QX_RadialRays", 1},     {u"QX_Smoke", 1}};
  for (const auto& [name, version] : kinds) {
    SCOPED_TRACE(ToUtf8(name));
    auto factory = ClassRegistry<QX_ABObj_Constructor>::Instance().Find(name);
    // Each class must be registered under its record name for the polymorphic read to find it.
    ASSERT_NE(factory, nullptr) << "registered";
    auto object = (*factory)();
    const std::vector<uint8_t> bytes = test::WriteRecord(*object);
    auto back = Read(bytes);
    ASSERT_NE(back, nullptr);
    // A default-constructed object writes its current version. Reading it back and writing again
    // must reproduce the same bytes.
    EXPECT_EQ(back->recordVersion, version);
    EXPECT_EQ(test::WriteRecord(*back), bytes);
  }
  QX_StaticAnimation animation;
  EXPECT_EQ(animation.EffectLink.key.name, u"common_res.dll");
  EXPECT_EQ(animation.EffectLink.key.stamp, 116);
}

TEST(GeneratorRecords, OldLightningTimelinePlaysInTheRenderCopyOnly) {
  Layout l;
  Lightning(l, 1);
  auto object = Read(l.Bytes());
  ASSERT_NE(object, nullptr);
  auto render = object->CreateRenderObject();
  ASSERT_NE(render, nullptr);
  // The render copy maps the old values into its timeline: 5000 becomes a hidden minimum of 500,
  // 2500 a shown maximum of 250, and 800 a 0.8 s fade-in.
  const QX_TimeLineControl& timeline = render->Owner().Timeline();
  EXPECT_EQ(timeline.mode.value, 1);
  EXPECT_EQ(timeline.hiddenDuration.min.value, 500u);
  EXPECT_EQ(timeline.shownDuration.max.value, 250u);
  EXPECT_FLOAT_EQ(timeline.fadeInTime.Seconds(), 0.8f);
  // Writing the document object again must still give version 1 bytes, with the old values in
  // place.
  EXPECT_EQ(test::WriteRecord(*object), l.Bytes()) << "the document's record is untouched";
}

TEST(GeneratorRecords, TruncatedRecordsFailTheLoadInsteadOfCrashing) {
  test::ExpectCutRecordsFailToRead(Cases());
}

}  // namespace
}  // namespace gk
