// 3D objects. The CPU cost of one frame of 200 falling leaves and 20 butterflies: every frame tree
// walked and every transform computed (no device). And the same objects in a show frame on a
// 1920 x 1080 headless device: the picture, the leaves (two draws each) and the butterflies (one body
// and four wing draws each), presented.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "objects3d/QX_3D_in_2D_array.h"
#include "objects3d/QX_ButterflyConstructor.h"
#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ShowContext.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace {

using namespace gk;

constexpr uint32_t kLeaves = 200, kButterflies = 20;

// A leaf of 100 units: a 4 x 4 grid in the xy plane.
std::vector<uint8_t> LeafMesh() {
  std::string x = "xof 0303txt 0032\nMesh Leaf {\n 25;\n";
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i)
      x += " " + std::to_string(i * 25 - 50) + ".0;" + std::to_string(50 - j * 25) + ".0;" +
           std::to_string((i - 2) * (i - 2)) + ".0;" + (i == 4 && j == 4 ? ";\n" : ",\n");
  x += " 32;\n";
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const int a = j * 5 + i;
      const bool last = i == 3 && j == 3;
      x += " 3;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + 6) + ";,\n";
      x += " 3;" + std::to_string(a) + "," + std::to_string(a + 6) + "," + std::to_string(a + 5) + ";" +
           (last ? ";\n" : ",\n");
    }
  x += " MeshTextureCoords {\n  25;\n";
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i)
      x += "  " + std::to_string(i * 0.25) + ";" + std::to_string(j * 0.25) + ";" +
           (i == 4 && j == 4 ? ";\n" : ",\n");
  x += " }\n}\n";
  return {x.begin(), x.end()};
}

using test::Png;

void SetUpLeaves(QX_3D_in_2D_array_Constructor& leaves) {
  leaves.count.value = kLeaves;
  leaves.meshRecord.path = u"C:\\leaf.x";
  leaves.meshRecord.data = LeafMesh();
  leaves.imageRecord.path = u"C:\\leaf.png";
  leaves.imageRecord.data = Png(64, 64, 0xFFE08020u);
  leaves.leaf.leafSize.value = 48;
  leaves.leaf.leafSway.value = 30;
  leaves.leaf.leafSwayRate.value = 20;
  leaves.leaf.SetLeafDirection(270);
}

// One frame's movement of every leaf and butterfly, without a device.
void BM_AdvanceLeavesAndButterflies(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  SeedRandom(1);
  QX_3D_in_2D_array_Constructor leaves;
  SetUpLeaves(leaves);
  QX_ButterflyConstructor butterflies;
  butterflies.count.value = kButterflies;
  std::vector<std::unique_ptr<QX_ABObj>> objects;
  objects.push_back(leaves.CreateRenderObject());
  objects.push_back(butterflies.CreateRenderObject());
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30.0f;
    for (auto& object : objects) object->AdvanceWithTimeline(t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AdvanceLeavesAndButterflies)->Unit(benchmark::kMicrosecond);

// A 1920 x 1080 slide with the same objects: advance, draw, present.
void BM_ShowFrameWithLeavesAndButterflies(benchmark::State& state) {
  test::SlideRenderRig rig(1920, 1080);
  if (!rig.Ok()) return state.SkipWithError(rig.error.c_str());
  const ResourceKey picture{u"C:\\picture.png", 1};
  rig.FileImage(picture, Png(1920, 1080, 0xFF406080u));
  rig.Open(picture);
  SeedRandom(1);

  QX_3D_in_2D_array_Constructor leaves;
  SetUpLeaves(leaves);
  QX_ButterflyConstructor butterflies;
  butterflies.count.value = kButterflies;
  rig.Add(leaves);
  rig.Add(butterflies);
  float t = 0;
  for (auto _ : state) rig.Draw(t += 1.0f / 30.0f);
}
BENCHMARK(BM_ShowFrameWithLeavesAndButterflies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
