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
#include "scene/ShowContext.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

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
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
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

// A 1920 x 1080 slide with a fog of 2,000 soft sprites of 60 pixels: advance, draw, present.
void BM_ShowFrameWithFog(benchmark::State& state) {
  test::SlideRenderRig rig(1920, 1080);
  if (!rig.Ok()) return state.SkipWithError(rig.error.c_str());
  const ResourceKey picture{u"C:\\picture.png", 1}, sprite{u"C:\\fog.png", 2};
  rig.FileImage(picture, test::Png(1920, 1080, [](uint32_t x, uint32_t y) {
                  return 0xFF000000u | ((x / 8) << 8) | (y / 8);
                }));
  rig.FileImage(sprite, test::Png(64, 64, [](uint32_t x, uint32_t y) {
                  const float dx = x - 31.5f, dy = y - 31.5f;
                  const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 1024.0f);
                  return (static_cast<uint32_t>(a * 255) << 24) | 0xFFFFFFu;
                }));
  rig.Open(picture);

  QX_FogConstructor fog;
  fog.count.value = 2000;
  fog.sizeScale.value = 60;
  fog.texture.key = sprite;
  fog.alphaSpeed = 0.3f;
  rig.Add(fog);
  float t = 0;
  for (auto _ : state) rig.Draw(t += 1.0f / 30.0f);
}
BENCHMARK(BM_ShowFrameWithFog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
