// Sprite particle systems. Per kind, the CPU cost of one frame of 10,000 particles: every particle moved
// by its kind's rule and written into the sprite array (no device). And one show frame on a 1920 x 1080
// headless device: the picture and a fog of 2,000 soft sprites advanced, drawn in one call, presented.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FlowConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_GodRayConstructor.h"
#include "particles/QX_GrassConstructor.h"
#include "particles/QX_LightingConstructor.h"
#include "particles/QX_SparkleConstructor.h"
#include "particles/QX_SpriteArrayObj.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace {

using namespace gk;

constexpr uint32_t kParticles = 10000;

struct Kind {
  const char* name;
  std::function<std::unique_ptr<QX_ParticleSystemCtrl>()> make;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"fish", [] { return std::make_unique<QX_FishConstructor>(); }},
      {"bird", [] { return std::make_unique<QX_BirdConstructor>(); }},
      {"ghost", [] { return std::make_unique<QX_GhostConstructor>(); }},
      {"flow",
       [] {
         auto flow = std::make_unique<QX_FlowConstructor>();
         flow->flowSpeed = 100;
         flow->swayAmount.SetValue(10);
         flow->swayRate.SetValue(4);
         flow->edges[1].mode.value = 1;
         return flow;
       }},
      {"rain", [] { return std::make_unique<QX_RainConstructor>(); }},
      {"fog", [] { return std::make_unique<QX_FogConstructor>(); }},
      {"sparkle", [] { return std::make_unique<QX_SparkleConstructor>(); }},
      {"godray", [] { return std::make_unique<QX_GodRayConstructor>(); }},
      {"lighting", [] { return std::make_unique<QX_LightingConstructor>(); }},
      {"grass", [] { return std::make_unique<QX_GrassConstructor>(); }},
  };
  return kinds;
}

// One frame of a kind: Advance moves every particle and fills the vertices.
void BM_UpdateAndFill(benchmark::State& state) {
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  state.SetLabel(kind.name);
  SetCurrentPictureSize(1920, 1080);
  SeedRandom(1);
  auto constructor = kind.make();
  constructor->count.value = kParticles;
  constructor->sizeScale.value = 40;
  constructor->alphaSpeed = 0.5f;
  QX_SpriteArrayObj object(constructor->CloneSystem());
  object.Restart();
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30.0f;
    object.AdvanceWithTimeline(t);
    benchmark::DoNotOptimize(object.Geometry().Vertices());
  }
  state.counters["per_particle"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kParticles,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateAndFill)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> Png(uint32_t w, uint32_t h, const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
  image::Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = argb(x, y);
      uint8_t* p = &img.rgba[(size_t{y} * w + x) * 4];
      p[0] = (c >> 16) & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = c & 0xFF, p[3] = c >> 24;
    }
  return image::EncodePng(img);
}

// A 1920 x 1080 slide with a fog of 2,000 soft sprites of 60 pixels: advance, draw, present.
void BM_ShowFrameWithFog(benchmark::State& state) {
  gfx::PresentParameters params;
  params.backBufferWidth = 1920;
  params.backBufferHeight = 1080;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) return state.SkipWithError(error.c_str());
  QX_DocResManager manager;
  const ResourceKey picture{u"C:\\picture.png", 1}, sprite{u"C:\\fog.png", 2};
  auto file = [&](const ResourceKey& key, std::vector<uint8_t> bytes) {
    ResourceRecord record;
    record.path = key.name;
    record.data = std::move(bytes);
    manager.ImageRecords().push_back({key, {record}});
  };
  file(picture, Png(1920, 1080, [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x / 8) << 8) | (y / 8); }));
  file(sprite, Png(64, 64, [](uint32_t x, uint32_t y) {
         const float dx = x - 31.5f, dy = y - 31.5f;
         const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 1024.0f);
         return (static_cast<uint32_t>(a * 255) << 24) | 0xFFFFFFu;
       }));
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

  QX_FogConstructor fog;
  fog.count.value = 2000;
  fog.sizeScale.value = 60;
  fog.texture.key = sprite;
  fog.alphaSpeed = 0.3f;
  std::vector<std::shared_ptr<QX_ABObj>> objects{std::shared_ptr<QX_ABObj>(fog.CreateRenderObject())};
  objects[0]->Restart();
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30.0f;
    objects[0]->AdvanceWithTimeline(t);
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
BENCHMARK(BM_ShowFrameWithFog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
