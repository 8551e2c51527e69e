// Butterflies and leaves in numbers and sizes far beyond what a frame draws: the object plays with as
// many as cover 32 pictures (said once), draws its frames, and keeps the stored count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "objects3d/QX_3D_in_2D_array.h"
#include "objects3d/QX_ButterflyConstructor.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

// The rig's frame and the filed picture share this size, so the last frame's width must come back
// as kSize.
constexpr uint32_t kSize = 128;
const ResourceKey kPicture{u"C:\\pictures\\plain.png", 1};
// Four corners at ±50 make a 100-unit square of two triangles, (0,1,2) and (0,2,3); this leaf has
// no texture coordinates.
const char kLeafX[] =
    "xof 0303txt 0032\n"
    "Mesh Leaf {\n 4;\n -50.0;50.0;0.0;,\n 50.0;50.0;0.0;,\n 50.0;-50.0;0.0;,\n -50.0;-50.0;0.0;;\n"
    " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n}\n";

TEST(Object3dLimits, HugeCountsOfHugeObjectsAreCutToWhatCoversTheScreen32Times) {
  test::SlideRenderRig rig(kSize, kSize);
  REQUIRE_DEVICE(rig);
  rig.FileImage(kPicture, test::Png(kSize, kSize, 0xFF102040u));
  rig.Open(kPicture);

  QX_ButterflyConstructor butterflies;
  butterflies.name = u"cloud of butterflies";
  // 2147483647 is the largest signed 32-bit value, and the expected warning must quote it digit
  // for digit.
  butterflies.count.value = 2147483647u;
  butterflies.size.value = 1000000;
  QX_3D_in_2D_array_Constructor leaves;
  leaves.name = u"storm of leaves";
  leaves.count.value = 1000000000u;
  leaves.meshRecord.path = u"C:\\leaves\\leaf.x";
  // sizeof counts the closing null byte, so one is taken off to store only the mesh text.
  leaves.meshRecord.data.assign(kLeafX, kLeafX + sizeof kLeafX - 1);
  leaves.leaf.leafSize.value = 100000;

  // Capture starts before the adds and ends after the frames, so the limit warnings are caught
  // whether they come at add time or while drawing.
  testing::internal::CaptureStderr();
  auto& flock = static_cast<QX_3DObjArray&>(rig.Add(butterflies));
  rig.Add(leaves);
  gfx::Pixels frame;
  for (float t : {0.1f, 0.2f, 0.3f}) frame = rig.Frame(t);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find(
          "\"cloud of butterflies\" (QX_ButterflyConstructor): Count 2147483647 is above the limit of 32"),
      std::string::npos)
      << err;
  EXPECT_NE(
      err.find(
          "\"storm of leaves\" (QX_3D_in_2D_array_Constructor): Count 1000000000 is above the limit of 32"),
      std::string::npos)
      << err;
  // Only 32 instances are made for the flock, the limit named in the warning.
  EXPECT_EQ(flock.Instances().size(), 32u);
  EXPECT_EQ(flock.Ctrl().count.value, 2147483647u) << "the playing copy keeps the stored count";
  EXPECT_EQ(frame.width, kSize);
}

}  // namespace
}  // namespace gk
