// The archived records of the 3D objects: laid out field by field, read through the class registry,
// written back byte for byte (also from a copy and through the text form), and what older versions
// leave at their defaults.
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
#include "objects3d/QX_3D_in_2D_array.h"
#include "objects3d/QX_ButterflyConstructor.h"
#include "objects3d/QX_ClockConstructor.h"

namespace gk {
namespace {

using Layout = test::RecordLayout;

// Every constructor record ends with these two base records: the name under version 2, then nine
// timeline fields under version 1; the leaves case calls this directly because it has no 3D object
// base.
void ConstructorBase(Layout& l, const qx_string& name) {
  l.Header(u"QX_ABObj_Constructor", 2).Str(name);
  l.Header(u"QX_TimeLineControl", 1).I32(1).I32(1).U32(0).U32(0).U32(0).U32(0).U32(150).U32(150).U32(0);
}

// The placement and the shared 3D settings: Count, Size, Image, Mesh, then the rectangle record.
void ObjectBase(Layout& l, uint32_t count, uint32_t size, const ResourceKey& image, const ResourceKey& mesh,
                const qx_string& name) {
  // Version 1 of the 3D object record holds the count and size as unsigned values and each
  // resource key as a name and a stamp.
  l.Header(u"QX_3D_Obj_Ctrl", 1).U32(count).U32(size).Key(image.name, image.stamp).Key(mesh.name, mesh.stamp);
  // The pixel bounds match the fractions that follow on a 1920 × 1080 picture: 192 = 0.1 × 1920,
  // 1728 = 0.9 × 1920, 216 = 0.2 × 1080, 864 = 0.8 × 1080.
  l.Header(u"QX_ViewObjCtrl", 2).I32(192).I32(1728).I32(216).I32(864).I32(0).I32(0);  // the bounds in pixels
  // The third fraction is the one checked as relTop, and the trailing 75 is read back as
  // speedPercent.
  l.F32(0.1f).F32(0.9f).F32(0.2f).F32(0.8f).Bool(true).U32(75);
  // Each base record follows the fields of the record that derives from it, so the bytes run from
  // the most derived header down to the timeline.
  ConstructorBase(l, name);
}

ResourceRecord FileRecord(const qx_string& path, std::vector<uint8_t> data) {
  ResourceRecord r;
  r.path = path;
  r.data = std::move(data);
  return r;
}

using RecordCase = test::StoredRecordCase<QX_ABObj_Constructor>;

// Each call lays out fresh bytes and fresh checks, so the tests below never share state through
// the cases.
std::vector<RecordCase> Cases() {
  std::vector<RecordCase> cases;
  auto add = [&](std::string label, const std::function<void(Layout&)>& lay,
                 std::function<void(QX_ABObj_Constructor&)> check) {
    Layout l;
    lay(l);
    cases.push_back({std::move(label), l.Bytes(), std::move(check)});
  };
  add(
      "butterfly version 2",
      [](Layout& l) {
        // The second key is the one read back as bodyMesh, and the first number as scaledA.
        l.Header(u"QX_ButterflyConstructor", 2)
            .Key(u"common_res.dll", 6)
            .Key(u"common_res.dll", 68)
            .U32(40)
            .U32(60);
        // Only version 2 carries this wing scale, between the butterfly's own numbers and its
        // object base.
        l.F32(1.25f);
        ObjectBase(l, 3, 120, {u"C:\\wings\\monarch.png", 77}, {u"common_res.dll", 69}, u"Butterflies");
      },
      [](QX_ABObj_Constructor& c) {
        auto& b = dynamic_cast<QX_ButterflyConstructor&>(c);
        EXPECT_FLOAT_EQ(b.wingScale, 1.25f);
        EXPECT_EQ(b.count.value, 3u);
        EXPECT_EQ(b.size.value, 120u);
        EXPECT_EQ(b.scaledA.value, 40u);
        EXPECT_EQ(b.image.key.name, u"C:\\wings\\monarch.png");
        EXPECT_EQ(b.bodyMesh.key.stamp, 68);
        EXPECT_EQ(b.speedPercent.value, 75u);
        EXPECT_FLOAT_EQ(b.relTop, 0.2f);
        EXPECT_EQ(b.name, u"Butterflies");
      });
  add(
      "butterfly version 1 (no wing scale)",
      [](Layout& l) {
        // The same layout without the float: reading version 1 must leave wingScale at its default
        // of 1.0.
        l.Header(u"QX_ButterflyConstructor", 1)
            .Key(u"common_res.dll", 6)
            .Key(u"common_res.dll", 68)
            .U32(50)
            .U32(50);
        ObjectBase(l, 1, 100, {u"", 0}, {u"common_res.dll", 69}, u"Old butterfly");
      },
      [](QX_ABObj_Constructor& c) {
        EXPECT_FLOAT_EQ(dynamic_cast<QX_ButterflyConstructor&>(c).wingScale, 1.0f);
      });
  add(
      "clock",
      [](Layout& l) {
        // Of the six numbers, the fourth is read back as bottom and the fifth as centreX.
        l.Header(u"QX_ClockConstructor", 1).I32(760).I32(1160).I32(340).I32(740).I32(960).I32(540);
        l.Key(u"common_res.dll", 72);
        ObjectBase(l, 1, 400, {u"common_res.dll", 71}, {u"common_res.dll", 70}, u"Clock");
      },
      [](QX_ABObj_Constructor& c) {
        auto& clock = dynamic_cast<QX_ClockConstructor&>(c);
        EXPECT_EQ(clock.clockRect.centreX.value, 960);
        EXPECT_EQ(clock.clockRect.bottom.value, 740);
        EXPECT_EQ(clock.handImage.key.stamp, 72);
        EXPECT_EQ(clock.size.value, 400u);
      });
  add(
      "falling leaves",
      [](Layout& l) {
        // The leaves record has no 3D object base: its own name string and count come first, then
        // the mesh and picture files stored whole inside the record.
        l.Header(u"QX_3D_in_2D_array_Constructor", 1).Str(u"Leaves (first name)").U32(25);
        l.Res(FileRecord(u"C:\\leaves\\leaf.x", {'x', 'o', 'f', ' '}))
            .Res(FileRecord(u"C:\\leaves\\leaf.png", {1, 2, 3}));
        // Six numbers: the first is read as leafSize, the fifth as leafSpin and the last as the
        // direction 270; no drift values are stored, so the drift vectors checked below come from
        // the direction.
        l.U32(40).U32(60).U32(10).U32(5).U32(120).U32(270);
        ConstructorBase(l, u"Leaves");
      },
      [](QX_ABObj_Constructor& c) {
        auto& leaves = dynamic_cast<QX_3D_in_2D_array_Constructor&>(c);
        EXPECT_EQ(leaves.name, u"Leaves") << "the base record's name counts";
        EXPECT_EQ(leaves.count.value, 25u);
        EXPECT_EQ(leaves.meshRecord.path, u"C:\\leaves\\leaf.x");
        EXPECT_EQ(leaves.imageRecord.data.size(), 3u);
        EXPECT_EQ(leaves.leaf.leafSize.value, 40u);
        EXPECT_EQ(leaves.leaf.leafSpin.value, 120u);
        EXPECT_EQ(leaves.leaf.leafDirection, 270u);
        EXPECT_NEAR(leaves.leaf.driftAlong[0], 0, 1e-6);
        EXPECT_NEAR(leaves.leaf.driftAlong[1], 1, 1e-6);
        EXPECT_NEAR(leaves.leaf.driftAcross[0], 1, 1e-6);
        EXPECT_NEAR(leaves.leaf.driftAcross[1], 0, 1e-6);
      });
  return cases;
}

// Every read goes through the polymorphic reader, which yields the concrete type named in the
// record header, as the dynamic_casts in the checks rely on.
std::unique_ptr<QX_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

std::vector<uint8_t> Write(QX_IOF_Item& item) {
  return test::WriteRecord(item);
}

TEST(Object3dRecords, ReadThroughTheRegistryAndWrittenBackByteForByte) {
  test::ExpectReadAndWrittenBackByteForByte(Cases());
}

TEST(Object3dRecords, TheTextFormGivesBackTheSameBytes) {
  test::ExpectTextFormGivesBackTheSameBytes(Cases());
}

// A default object must write its current version and read back to the same bytes, so defaults
// survive a round trip.
TEST(Object3dRecords, NewObjectsWriteTheirCurrentVersionsAndDefaults) {
  struct Case {
    std::unique_ptr<QX_ABObj_Constructor> object;
    uint32_t version;
  };
  Case cases[] = {{std::make_unique<QX_ButterflyConstructor>(), 2},
                  {std::make_unique<QX_ClockConstructor>(), 1},
                  {std::make_unique<QX_3D_in_2D_array_Constructor>(), 1}};
  for (Case& c : cases) {
    const std::vector<uint8_t> bytes = Write(*c.object);
    auto back = Read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->recordVersion, c.version);
    EXPECT_EQ(Write(*back), bytes);
  }
  // The defaults below are what a fresh constructor holds before any record is read.
  QX_ButterflyConstructor butterfly;
  EXPECT_TRUE(butterfly.image.Empty());
  EXPECT_EQ(butterfly.mesh.key, (ResourceKey{u"common_res.dll", 69}));
  EXPECT_EQ(butterfly.bodyImage.key, (ResourceKey{u"common_res.dll", 6}));
  EXPECT_EQ(butterfly.size.value, 100u);
  EXPECT_TRUE(butterfly.flag);
  QX_ClockConstructor clock;
  EXPECT_EQ(clock.image.key, (ResourceKey{u"common_res.dll", 71}));
  EXPECT_EQ(clock.size.value, 400u);
  QX_3D_in_2D_array_Constructor leaves;
  EXPECT_EQ(leaves.count.value, 0u);
  EXPECT_EQ(leaves.leaf.leafSpeed.value, 50u);
  EXPECT_EQ(leaves.leaf.leafSpin.value, 100u);
  // The default drift across has a y of -1, unlike the (1, 0) that direction 270 gives in the
  // leaves record.
  EXPECT_FLOAT_EQ(leaves.leaf.driftAcross[1], -1.0f);
}

// Each case's bytes are cut short and must fail with a reason rather than yield an object.
TEST(Object3dRecords, ATruncatedRecordFailsWithAReason) {
  test::ExpectCutRecordsFailToRead(Cases());
}

}  // namespace
}  // namespace gk
