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
#include "params/PictureSize.h"
#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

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
      x += "  " + std::to_string(i * 0.25) + ";" + std::to_string(j * 0.25) + ";" + (i == 4 && j == 4 ? ";\n" : ",\n");
  x += " }\n}\n";
  return {x.begin(), x.end()};
}

std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint32_t argb) {
  image::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t{w} * h * 4);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    uint8_t* p = &img.rgba[i * 4];
    p[0] = (argb >> 16) & 0xFF, p[1] = (argb >> 8) & 0xFF, p[2] = argb & 0xFF, p[3] = argb >> 24;
  }
  return image::EncodePng(img);
}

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
  SetCurrentPictureSize(1920, 1080);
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
  gfx::PresentParameters params;
  params.backBufferWidth = 1920;
  params.backBufferHeight = 1080;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) return state.SkipWithError(error.c_str());
  QX_DocResManager manager;
  const ResourceKey picture{u"C:\\picture.png", 1};
  ResourceRecord record;
  record.path = picture.name;
  record.data = Png(1920, 1080, 0xFF406080u);
  manager.ImageRecords().push_back({picture, {record}});
  manager.AfterRead(3);
  ViewState viewState;
  SetCurrentDevice(device.get());
  SetCurrentViewState(&viewState);
  QX_DocResManager::SetCurrent(&manager);
  DeviceResources::Attach(manager, *device);
  QX_2D_Light scene;
  scene.Picture = picture;
  scene.Prepare();
  scene.SetTargetSize(1920, 1080);
  scene.SetPicturePosition(kPictureStretch);
  scene.ResumeDeviceObjects();
  SeedRandom(1);

  QX_3D_in_2D_array_Constructor leaves;
  SetUpLeaves(leaves);
  QX_ButterflyConstructor butterflies;
  butterflies.count.value = kButterflies;
  std::vector<std::shared_ptr<QX_ABObj>> objects{std::shared_ptr<QX_ABObj>(leaves.CreateRenderObject()),
                                                 std::shared_ptr<QX_ABObj>(butterflies.CreateRenderObject())};
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30.0f;
    for (auto& object : objects) object->AdvanceWithTimeline(t);
    device->BeginScene();
    scene.DrawBackground(0);
    scene.RenderObjects(objects, 0);
    device->EndScene();
    device->Present();
  }
  objects.clear();
  SetCurrentDevice(nullptr);
  SetCurrentViewState(nullptr);
  QX_DocResManager::SetCurrent(nullptr);
}
BENCHMARK(BM_ShowFrameWithLeavesAndButterflies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
