// Hostile counts and sizes in sprite systems and generators: each object plays with its settings cut to
// their limits (one line on standard error per object and setting), draws its frames, and keeps the
// stored values, which write back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/TestRecords.h"
#include "effects/shaders/explosion/ExplosionEffect.h"
#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"
#include "effects/shaders/glow/GlowEffect.h"
#include "effects/shaders/lightning/LightningEffect.h"
#include "effects/shaders/text/TextEffect.h"
#include "params/FrameLimits.h"
#include "particles/KindEffects.h"
#include "particles/ParticleTestSupport.h"
#include "particles/QX_DischargeFXConstructor.h"
#include "particles/QX_ExplosionConstructor.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_GodRayConstructor.h"
#include "particles/QX_StatObjConstructor.h"
#include "particles/QX_StaticTextConstructor.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_LightningGN.h"
#include "particles/generators/QX_RadialRays.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

// A small picture keeps the hostile frames fast to draw.
constexpr uint32_t kWidth = 160, kHeight = 90;
const ResourceKey kPicture{u"C:\\pictures\\black.png", 1};

// The rig registers every shader the hostile objects draw with before opening the black picture
// they play over.
class Rig : public test::SlideRenderRig {
 public:
  Rig() : SlideRenderRig(kWidth, kHeight) {
    // Without a device the constructor stops early; the tests then skip through REQUIRE_DEVICE.
    if (!Ok()) return;
    FileImage(kPicture, test::Png(kWidth, kHeight, 0xFF000000u));
    gfx::EffectLibrary::Register(kGlowEffectKey, effects::glow::GlowEffectDescription());
    gfx::EffectLibrary::Register(kTextEffectKey, effects::text::TextEffectDescription());
    gfx::EffectLibrary::Register(kExplosionEffectKey, effects::explosion::ExplosionEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 150},
                                 effects::generators::GeneratorMaskEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 152}, effects::generators::LightningEffectDescription());
    Open(kPicture);
  }
};

// Counts occurrences, including overlapping ones, since each search resumes one character past the
// last match.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct HostileCase {
  std::string name;
  std::function<std::unique_ptr<QX_ABObj_Constructor>()> make;
  // Each notice must appear on standard error exactly once for the object.
  std::vector<std::string> notices;  // "Setting value is above the limit of L"
  // The stored value the running copy must still hold.
  std::function<uint64_t(const QX_ABObj_Constructor&)> stored;
  // The value stored is compared as uint64_t so counts and sizes of any width fit.
  uint64_t storedValue;
};

// Wraps a typed setter into a factory returning the base type, so the cases can share one table.
template <class T>
std::function<std::unique_ptr<QX_ABObj_Constructor>()> Make(std::function<void(T&)> set) {
  return [set] {
    auto c = std::make_unique<T>();
    set(*c);
    return std::unique_ptr<QX_ABObj_Constructor>(std::move(c));
  };
}

std::vector<HostileCase> Cases() {
  constexpr uint32_t kHuge = 2147483647u;
  std::vector<HostileCase> cases;
  cases.push_back({"bolt of a million segments",
                   Make<QX_DischargeFXConstructor>([](auto& b) {
                     b.startPoint.value = {10, 10, 0};
                     b.endPoint.value = {150, 80, 0};
                     b.sizeScale.value = 10;
                     // 1000000 segments against a limit of 256.
                     b.count.value = 1000000;
                   }),
                   {"Count 1000000 is above the limit of 256"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   1000000});
  cases.push_back({"bolt of 2^31-1 segments as wide as the sky",
                   Make<QX_DischargeFXConstructor>([](auto& b) {
                     b.endPoint.value = {150, 80, 0};
                     b.count.value = kHuge;
                     // A huge sizeScale draws no notice here; only the count is reported.
                     b.sizeScale.value = kHuge;
                   }),
                   {"Count 2147483647 is above the limit of 32"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   kHuge});
  cases.push_back({"scrolling text of a billion pixels, a billion times",
                   Make<QX_ScrollingTextConstructor>([](auto& t) {
                     t.text.value = u"hostile";
                     t.spriteWidth.value = 1000000000;
                     t.spriteHeight.value = 1000000000;
                     t.count.value = 1000000000;
                     t.scrollSpeed.value = 5;
                   }),
                   {"SpriteWidth 1000000000 is above the limit of 8192",
                    "SpriteHeight 1000000000 is above the limit of 8192",
                    "text texture pixels 67108864 is above the limit of 16777216",
                    "Count 1000000000 is above the limit of 16"},
                   [](const auto& c) { return dynamic_cast<const QX_StatBaseFXCtrl&>(c).spriteWidth.value; },
                   1000000000});
  cases.push_back(
      {"static text with a long text",
       Make<QX_StaticTextConstructor>([](auto& t) {
         // 40000 characters against a limit of 32768; the font height is cut too.
         t.text.value = qx_string(40000, u'x');
         t.spriteWidth.value = 100;
         t.spriteHeight.value = 40;
         t.font.value.height = 100000;
       }),
       {"Text length 40000 is above the limit of 32768", "font height 100000 is above the limit of 2048"},
       [](const auto& c) { return dynamic_cast<const QX_StaticTextConstructor&>(c).text.value.size(); },
       40000});
  cases.push_back({"explosion stacked a million times",
                   Make<QX_ExplosionConstructor>([](auto& e) { e.count.value = 1000000; }),
                   {"Count 1000000 is above the limit of 16"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   1000000});
  cases.push_back({"static object stacked",
                   Make<QX_StatObjConstructor>([](auto& s) { s.count.value = kHuge; }),
                   {"Count 2147483647 is above the limit of 16"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   kHuge});
  cases.push_back({"a school of fish beyond one sprite array",
                   Make<QX_FishConstructor>([](auto& f) {
                     f.count.value = 100000;
                     f.sizeScale.value = 2;
                   }),
                   {"Count 100000 is above the limit of 16384"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   100000});
  cases.push_back({"fog of sprites larger than the picture",
                   Make<QX_FogConstructor>([](auto& f) {
                     f.count.value = 5000;
                     f.sizeScale.value = 100000;
                     // An unbounded sizeMax lets each sprite exceed the picture.
                     f.sizeMax = INFINITY;
                   }),
                   {"Count 5000 is above the limit of 32"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   5000});
  cases.push_back({"god rays as wide as the picture",
                   Make<QX_GodRayConstructor>([](auto& g) {
                     g.count.value = 3000;
                     g.sizeScale.value = 160;
                   }),
                   {"Count 3000 is above the limit of 32"},
                   [](const auto& c) { return dynamic_cast<const QX_BaseSpriteProp&>(c).count.value; },
                   3000});
  cases.push_back({"radial rays of a billion",
                   Make<QX_RadialRays>([](auto& r) {
                     r.RayCount.value = 1000000000;
                     r.RayLength.value = 100000;
                     r.RayWidth.value = 100000;
                   }),
                   {"RayCount 1000000000 is above the limit of 32"},
                   [](const auto& c) { return dynamic_cast<const QX_RadialRays&>(c).RayCount.value; },
                   1000000000});
  cases.push_back(
      {"lightning that branches without end",
       Make<QX_LightningGN>([](auto& l) {
         l.Start.value = {10, 10, 0};
         l.End.value = {150, 80, 0};
         l.Generations.value = kHuge;
         // All three branch settings are cut to 256, and the generation count to 11.
         l.Branches1.value = l.Branches2.value = l.Branches3.value = kHuge;
       }),
       {"Generations 2147483647 is above the limit of 11", "Branches1 2147483647 is above the limit of 256",
        "Branches2 2147483647 is above the limit of 256", "Branches3 2147483647 is above the limit of 256"},
       [](const auto& c) { return dynamic_cast<const QX_LightningGN&>(c).Generations.value; },
       kHuge});
  cases.push_back({"twinkling stars of huge dots",
                   Make<QX_TwinklingStars>([](auto& a) {
                     a.DotSize.value = 100000;
                     // 100 dots against a limit of 32.
                     for (int i = 0; i < 100; ++i) a.Dots.push_back(StoredPoint({float(i), 40, 0}));
                   }),
                   {"Dots 100 is above the limit of 32"},
                   // The playing copy leaves the dots beyond the limit out; the stored record keeps them.
                   [](const auto& c) { return dynamic_cast<const QX_AirBrush&>(c).DotSize.value; },
                   100000});
  return cases;
}

TEST(FrameLimits, HostileValuesAreCutOnceAndTheObjectStillDraws) {
  Rig rig;
  REQUIRE_DEVICE(rig);
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Clearing the rig's objects makes each case draw only its own object.
    rig.objects.clear();
    std::unique_ptr<QX_ABObj_Constructor> constructor = c.make();
    // The object's name appears in each notice, which the name count below relies on.
    constructor->name = FromUtf8(c.name);
    testing::internal::CaptureStderr();
    QX_ABObj& object = rig.Add(*constructor);
    gfx::Pixels frame;
    // Three frames, so any notice repeated per frame would show up as duplicates.
    for (float t : {0.1f, 0.2f, 0.3f}) frame = rig.Frame(t);
    // Adding a second copy of the same constructor must not repeat the notices.
    rig.Add(*constructor);  // a second display's copy says nothing more
    rig.Draw(0.4f);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& notice : c.notices) {
      EXPECT_EQ(Occurrences(err, notice), 1u) << notice << "\nin:\n" << err;
    }
    // The object's name appears exactly as often as its notices, so no other lines name it.
    EXPECT_EQ(Occurrences(err, "object \"" + c.name + "\""), c.notices.size()) << err;
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
    // Owner is the constructor the running object plays from; the cut applies only while playing,
    // so the stored value remains.
    EXPECT_EQ(c.stored(object.Owner()), c.storedValue) << "the running copy keeps the stored value";
    EXPECT_EQ(c.stored(*constructor), c.storedValue);
  }
}

TEST(FrameLimits, ARecordWithACutValueWritesBackByteForByte) {
  Rig rig;
  REQUIRE_DEVICE(rig);
  QX_DischargeFXConstructor bolt;
  bolt.name = u"stored bolt";
  bolt.endPoint.value = {150, 80, 0};
  bolt.sizeScale.value = 10;
  // 4000000000 fits a uint32_t but is far above the limit of 256.
  bolt.count.value = 4000000000u;
  const std::vector<uint8_t> bytes = test::WriteRecord(bolt);
  std::unique_ptr<QX_DischargeFXConstructor> read = test::ReadRecord<QX_DischargeFXConstructor>(bytes);
  testing::internal::CaptureStderr();
  QX_ABObj& object = rig.Add(*read);
  rig.Draw(0.1f);
  rig.Draw(0.2f);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Count 4000000000 is above the limit of 256"),
            std::string::npos);
  // Writing the read record back must give the same bytes, so the stored count was never replaced
  // by the cut value.
  EXPECT_EQ(test::WriteRecord(*read), bytes);
  const auto& running = dynamic_cast<const QX_DischargeFXConstructor&>(object.Owner());
  EXPECT_EQ(running.count.value, 4000000000u) << "the playing copy keeps the stored count";
  // The playing path has 256 entries, the limit, while the count stays 4000000000.
  EXPECT_EQ(running.pathA.size(), 256u);
}

TEST(FrameLimits, CoverageKeepsSmallItemsAndCutsLargeOnes) {
  test::PictureSizeScope size(1920, 1080);
  const double picture = 1920.0 * 1080.0;
  // Each case gives an item's area, the kind's own limit, and the expected count.
  struct {
    double area;
    uint32_t kind, expected;
  } cases[] = {
      {30.0 * 30.0, 16384, 16384},   // raindrops: a full sprite array covers 7 pictures
      {110.0 * 110.0, 16384, 5483},  // fog of 110 pixels: 32 pictures' worth
      {picture, 16384, 32},          // each one covers the picture
      {picture * 1e6, 16384, 32},    // larger than the picture costs the picture
      {picture / 2, 16384, 64},      // half a picture each
      {NAN, 16384, 32},              // not a number counts as the whole picture
      {0, 16384, 16384},             // nothing to draw
      {picture, 8, 8},               // a kind limit below the floor stays
  };
  // CoverageLimit returns the lower of the kind limit and the count that covers 32 pictures, but
  // at least 32.
  for (const auto& c : cases) EXPECT_EQ(CoverageLimit(c.area, c.kind), c.expected) << c.area;
}

}  // namespace
}  // namespace gk
