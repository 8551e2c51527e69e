// The archived records of the particle kinds: laid out field by field, read through the class registry,
// written back byte for byte (also from a copy and through the text form), and the fix-ups of older
// versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/JsonFieldIO.h"
#include "document/QX_DocResManager.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "document/RecordLayout.h"
#include "document/ResourceBuffer.h"
#include "document/TestRecords.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FlowConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_GlowEffectCtrl.h"
#include "particles/QX_GodRayConstructor.h"
#include "particles/QX_GrassConstructor.h"
#include "particles/QX_LightingConstructor.h"
#include "particles/QX_SparkleConstructor.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

using Layout = test::RecordLayout;

// The sprite settings of the shipped ghost, with a timeline that cycles with 1.5 s fades.
void SpriteBase(Layout& l) {
  // The sprite settings begin with two nested headers: the sprite properties at version 7, then
  // the view control at version 2, holding the 1920 × 1080 bounds.
  l.Header(u"QX_BaseSpriteProp", 7);
  l.Header(u"QX_ViewObjCtrl", 2);
  l.I32(0).I32(1920).I32(0).I32(1080).I32(0).I32(0);
  l.F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f).Bool(false).U32(1);
  // The name stored here is what the ghost case reads back.
  l.Header(u"QX_ABObj_Constructor", 2).Str(u"Ghost 2");
  // The timeline's fade fields hold 150 each, which the old-ghost test reads back as 1.5 s.
  l.Header(u"QX_TimeLineControl", 1).I32(1).I32(1).U32(0).U32(0).U32(0).U32(0).U32(150).U32(150).U32(0);
  // The 6 is read back as count and the 418 as sizeScale.
  l.U32(6).U32(418).U32(50).I32(0).U32(0x00FFFFFF);
  l.F32(0.66f).F32(0.0f).F32(1.0f).F32(1.0f).F32(1.0f);
  // The first key's stamp 38 becomes texture.key.stamp in the ghost case. The second key is left
  // empty.
  l.Key(u"common_res.dll", 38).Key(u"", 0);
  l.U32(1).F32(0.0f).U32(1).F32(0.0f).Bool(false);
  l.I32(0).I32(0).I32(1).I32(0).U32(100);
}

// One bound-control record, in this order: mode, fade out, fade in, delay min, delay max.
void Edge(Layout& l, int32_t mode, uint32_t fadeOut, uint32_t fadeIn, uint32_t delayMin, uint32_t delayMax) {
  l.Header(u"QX_BoundControl", 1).I32(mode).U32(fadeOut).U32(fadeIn).U32(delayMin).U32(delayMax);
}

// Every flow version stores the 270, 7, 4 and the speed 2000. Orientation is present only from
// version 2, and the four edge records only from version 4.
void FlowRecord(Layout& l, uint32_t version, int32_t orientation) {
  l.Header(u"QX_FlowConstructor", version).U32(270).U32(7).U32(4).F32(2000.0f);
  if (version >= 2) l.I32(orientation);
  if (version >= 4)
    for (int side = 0; side < 4; ++side) Edge(l, side % 3, 100 * side, 50, 10, 20 + side);
  SpriteBase(l);
}

using RecordCase = test::StoredRecordCase<QX_ABObj_Constructor>;

// Each case pairs the bytes of a hand-laid record with a check that runs on the object read back
// from them.
std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;
  auto add = [&](std::string label, const std::function<void(Layout&)>& lay,
                 std::function<void(QX_ABObj_Constructor&)> check) {
    Layout l;
    lay(l);
    cases.push_back({std::move(label), l.Bytes(), std::move(check)});
  };
  // The fish record stores speeds 70 and 30 followed by the sprite settings, so its count 6 comes
  // from those settings.
  add(
      "fish", [](Layout& l) { l.Header(u"QX_FishConstructor", 1).F32(70).F32(30), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) {
        auto& fish = dynamic_cast<QX_FishConstructor&>(c);
        EXPECT_FLOAT_EQ(fish.speedX, 70);
        EXPECT_EQ(fish.count.value, 6u);
        EXPECT_EQ(fish.Opacity(), 127);
      });
  add(
      "bird",
      [](Layout& l) {
        // A derived kind writes its own header and then the full record of its base kind, so bird
        // and ghost each wrap a fish record.
        l.Header(u"QX_BirdConstructor", 1).Header(u"QX_FishConstructor", 1).F32(90).F32(40), SpriteBase(l);
      },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(dynamic_cast<QX_BirdConstructor&>(c).speedY, 40); });
  add(
      "ghost",
      [](Layout& l) {
        l.Header(u"QX_GhostConstructor", 2).Header(u"QX_FishConstructor", 1).F32(50).F32(50), SpriteBase(l);
      },
      [](QX_ABObj_Constructor& c) {
        auto& ghost = dynamic_cast<QX_GhostConstructor&>(c);
        EXPECT_EQ(ghost.sizeScale.value, 418u);
        EXPECT_EQ(ghost.texture.key.stamp, 38);
        EXPECT_EQ(ghost.name, u"Ghost 2");
      });
  add(
      "flow v4", [](Layout& l) { FlowRecord(l, 4, 3); },
      [](QX_ABObj_Constructor& c) {
        auto& flow = dynamic_cast<QX_FlowConstructor&>(c);
        EXPECT_EQ(flow.orientation.value, 3);
        EXPECT_FLOAT_EQ(flow.swayAmount.Scaled(), 21.0f);
        EXPECT_FLOAT_EQ(flow.swayRate.Scaled(), 1.0f);
        EXPECT_EQ(flow.edges[3].fadeOut.value, 300u);
        EXPECT_EQ(flow.edges[1].mode.value, 1);
        EXPECT_EQ(flow.edges[3].delayMax.value, 23u);
      });
  add(
      "flow v3", [](Layout& l) { FlowRecord(l, 3, 2); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(dynamic_cast<QX_FlowConstructor&>(c).orientation.value, 2); });
  // The stored orientation 5 is not kept: a version-2 record reads back with orientation 1.
  add(
      "flow v2", [](Layout& l) { FlowRecord(l, 2, 5); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(dynamic_cast<QX_FlowConstructor&>(c).orientation.value, 1); });
  // Version 1 stores no orientation and no edges, so both read as 0.
  add(
      "flow v1", [](Layout& l) { FlowRecord(l, 1, 0); },
      [](QX_ABObj_Constructor& c) {
        auto& flow = dynamic_cast<QX_FlowConstructor&>(c);
        EXPECT_EQ(flow.orientation.value, 0);
        EXPECT_EQ(flow.edges[0].mode.value, 0);
      });
  // The rain record is just its header in front of a complete flow v4 record. The flow's 2000
  // becomes flowSpeed.
  add(
      "rain", [](Layout& l) { l.Header(u"QX_RainConstructor", 1), FlowRecord(l, 4, 1); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(dynamic_cast<QX_RainConstructor&>(c).flowSpeed, 2000); });
  add(
      "fog", [](Layout& l) { l.Header(u"QX_FogConstructor", 1).F32(40).F32(35), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(dynamic_cast<QX_FogConstructor&>(c).speedY, 35); });
  add(
      "sparkle", [](Layout& l) { l.Header(u"QX_SparkleConstructor", 1), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_NE(dynamic_cast<QX_SparkleConstructor*>(&c), nullptr); });
  add(
      "god ray", [](Layout& l) { l.Header(u"QX_GodRayConstructor", 1).U32(75), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_EQ(dynamic_cast<QX_GodRayConstructor&>(c).angle.value, 75u); });
  add(
      "lighting", [](Layout& l) { l.Header(u"QX_LightingConstructor", 1), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_NE(dynamic_cast<QX_LightingConstructor*>(&c), nullptr); });
  add(
      "grass", [](Layout& l) { l.Header(u"QX_GrassConstructor", 1).F32(4.5f), SpriteBase(l); },
      [](QX_ABObj_Constructor& c) { EXPECT_FLOAT_EQ(dynamic_cast<QX_GrassConstructor&>(c).leanMax, 4.5f); });
  return cases;
}

// Records are read as an object list reads them, with empty stored values kept empty.
std::unique_ptr<QX_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

std::vector<uint8_t> Write(QX_IOF_Item& item) {
  return test::WriteRecord(item);
}

// Each case is read through the class registry, checked, and written back to exactly its original
// bytes.
TEST(ParticleRecords, ReadThroughTheRegistryAndWrittenBackByteForByte) {
  test::ExpectReadAndWrittenBackByteForByte(Cases());
}

TEST(ParticleRecords, TheTextFormGivesBackTheSameBytes) {
  test::ExpectTextFormGivesBackTheSameBytes(Cases());
}

// A freshly made object writes its current record version. Reading that back gives the same
// version, and writing it again gives identical bytes.
TEST(ParticleRecords, NewObjectsWriteTheirCurrentVersions) {
  struct Case {
    std::unique_ptr<QX_ABObj_Constructor> object;
    uint32_t version;
  };
  Case cases[] = {{std::make_unique<QX_FlowConstructor>(), 4},
                  {std::make_unique<QX_RainConstructor>(), 1},
                  {std::make_unique<QX_GhostConstructor>(), 2},
                  {std::make_unique<QX_FogConstructor>(), 1},
                  {std::make_unique<QX_GrassConstructor>(), 1}};
  for (Case& c : cases) {
    const std::vector<uint8_t> bytes = Write(*c.object);
    auto back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->recordVersion, c.version);
    EXPECT_EQ(Write(*back), bytes);
  }
}

// A version-1 ghost gets mode 1, no hidden time, no minimum shown time and 1.5 s fades on both
// sides, checked after reading.
TEST(ParticleRecords, OldGhostGetsTheGhostTimeline) {
  Layout l;
  l.Header(u"QX_GhostConstructor", 1).Header(u"QX_FishConstructor", 1).F32(50).F32(50);
  SpriteBase(l);
  auto object = Read(l.Bytes());
  ASSERT_NE(object, nullptr);
  const QX_TimeLineControl& timeline = object->Timeline();
  EXPECT_EQ(timeline.mode.value, 1);
  EXPECT_EQ(timeline.hiddenDuration.max.value, 0u);
  EXPECT_EQ(timeline.shownDuration.min.value, 0u);
  EXPECT_FLOAT_EQ(timeline.fadeInTime.Seconds(), 1.5f);
  EXPECT_FLOAT_EQ(timeline.fadeOutTime.Seconds(), 1.5f);
}

// Defaults of a freshly built object of each kind, as set by its constructor.
TEST(ParticleRecords, NewObjectsCarryTheirKindsDefaults) {
  QX_GhostConstructor ghost;
  EXPECT_FLOAT_EQ(ghost.alphaSpeed, 0.66f);
  EXPECT_EQ(ghost.Opacity(), 127);
  EXPECT_FLOAT_EQ(ghost.speedX, 50);
  QX_RainConstructor rain;
  EXPECT_EQ(rain.direction.value, 270u);
  EXPECT_EQ(rain.orientation.value, 1);
  EXPECT_FLOAT_EQ(rain.sizeMin, 0.5f);
  EXPECT_NEAR(rain.stream.y, 2000, 1e-2);
  QX_FogConstructor fog;
  EXPECT_FLOAT_EQ(fog.alphaMin, 0.2f);
  EXPECT_EQ(fog.Opacity(), 127);
  QX_LightingConstructor lighting;
  EXPECT_EQ(lighting.blendMode.value, 1);
  EXPECT_EQ(lighting.Timeline().mode.value, 1);
  EXPECT_EQ(lighting.Timeline().hiddenDuration.max.value, 500u);
  QX_GrassConstructor grass;
  EXPECT_EQ(grass.Timeline().timeMode.value, 2);
}

// Setting direction.value directly does not recompute the stream, but Clone does. At 90° and speed
// 10 the copy's stream is (0, −10). SetValue(0) recomputes it on the copy only, giving x 10.
TEST(ParticleRecords, FlowCopyRecomputesItsStream) {
  QX_FlowConstructor flow;
  flow.direction.value = 90;  // as a reader sets it: nothing recomputed yet
  flow.flowSpeed = 10;
  auto copy = flow.Clone();
  auto& copied = dynamic_cast<QX_FlowConstructor&>(*copy);
  EXPECT_NEAR(copied.stream.y, -10, 1e-4) << "90 degrees streams up the picture";
  copied.direction.SetValue(0);
  EXPECT_NEAR(copied.stream.x, 10, 1e-4);
  EXPECT_NEAR(flow.stream.x, 0, 1e-4) << "the original keeps its own";
}

TEST(ParticleRecords, Version1TexturesAreFiledWhenTheObjectIsBuilt) {
  // Filed records give the sprite its texture set: one texture per record, the frame times with them.
  // (What the sprites then show is looked at in render_test.)
  gfx::PresentParameters params;
  // A 16 × 16 back buffer is enough, as nothing is looked at on screen.
  params.backBufferWidth = params.backBufferHeight = 16;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  // The test is skipped, not failed, when no headless device can be made.
  if (!device) GTEST_SKIP() << "no headless device: " << error;
  QX_DocResManager manager;
  ShowContext context;
  context.device = device.get();
  context.resources = &manager;
  ShowScope scope(context);
  DeviceResources::Attach(manager, *device);
  QX_FishConstructor fish;
  ResourceRecord record;
  record.path = u"C:\\old\\fish.png";
  // A 4 × 2 image at four bytes per pixel, all 0xFF.
  image::Image frame{4, 2, std::vector<uint8_t>(4 * 2 * 4, 0xFF)};
  record.data = image::EncodePng(frame);
  // Two records give two textures in the set, each with its own frame time.
  fish.version1Records = {record, record};
  fish.version1FrameTimes = {0.5f, 0.25f};
  auto object = fish.CreateRenderObject();
  ASSERT_NE(object, nullptr);
  auto& owner = dynamic_cast<QX_FishConstructor&>(object->Owner());
  EXPECT_FALSE(owner.texture.Empty()) << "the sprite's image link points at the filed records";
  ASSERT_NE(manager.FindRecords(owner.texture.key), nullptr);
  EXPECT_EQ(manager.FindRecords(owner.texture.key)->size(), 2u);
  const TextureSet& set = GetTextureSet(owner.texture.key);
  ASSERT_EQ(set.textures.size(), 2u);
  EXPECT_NE(set.textures[0], nullptr);
  EXPECT_EQ(set.width, 4u);
  // The aspect is height over width: 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(set.aspect, 0.5f);
  EXPECT_EQ(set.frameTimes, (std::vector<float>{0.5f, 0.25f}));
  // Building the object moves the version-1 textures out of the fish.
  EXPECT_FALSE(fish.HasVersion1Textures());
  object.reset();
}

// A glowing kind: the glow record and the effect record inside it.
class TestGlow : public QX_GlowEffectCtrl {
 public:
  // The TestGlow header in the record is read and written at version 1.
  TestGlow() { recordVersion = 1; }
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new TestGlow(*this));
  }
  const char16_t* ClassName() const override { return u"TestGlow"; }
  // The body holds nothing but the glow record, which in turn holds the effect record.
  void TransferBody(FieldIO& io, uint32_t) override { TransferGlowRecord(io); }
};

TEST(ParticleRecords, GlowRecordHoldsTheEffectRecord) {
  Layout l;
  // The glow record holds a colour and a strength of 80, which Scaled turns into 0.8. The effect
  // record inside it holds a key with stamp 97, and the sprite settings follow.
  l.Header(u"TestGlow", 1).Header(u"QX_GlowEffectCtrl", 1).U32(0x0000FF99).U32(80);
  l.Header(u"QX_FXParticleSystemCtrl", 1).Key(u"common_res.dll", 97);
  SpriteBase(l);
  const std::vector<uint8_t> bytes = l.Bytes();
  TestGlow glow;
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ArchiveReader reader(buffer);
  ArchiveReaderIO io(reader, ArchiveReaderIO::EmptyValues::Replace);
  TransferItem(io, "record", glow);
  // Nothing is left in the buffer, so every laid-out byte was read.
  EXPECT_EQ(buffer.Remaining(), 0u);
  EXPECT_EQ(glow.glowColour.value, 0x0000FF99u);
  EXPECT_FLOAT_EQ(glow.glowStrength.Scaled(), 0.8f);
  EXPECT_EQ(glow.effectLink.key.stamp, 97);
  // Writing the object again reproduces the laid-out bytes exactly.
  EXPECT_EQ(Write(glow), bytes);
}

}  // namespace
}  // namespace gk
