// Screen effects on a 1920 × 1080 slide drawn headless: the slide alone, with one waves effect over the
// picture, and with three effects chained through the scene capture (waves and underwater reading the
// capture, water over the picture). Each iteration is one frame: advance, draw, present (which waits
// for the frame on a headless device).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "OneSlideShow.h"
#include "effects/QX_UnderwaterFX.h"
#include "effects/QX_WaterFX.h"
#include "effects/QX_WavesFX.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneDocument.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace {

using namespace gk;

// One slide of the picture with the effects, each with an unpainted mask in the resource table.
void RunSlide(benchmark::State& state, std::vector<std::unique_ptr<QX_FX_Constructor>> effects) {
  static const std::vector<uint8_t> maskPng = bench::UnpaintedMaskPng();
  bench::OneSlideShow show(nullptr);
  for (auto& effect : effects) {
    show.doc.resources->GuidImages().push_back({effect->MaskId, u"", true, QX_Blob{maskPng, u""}});
    show.slide->visualConstructors.push_back(std::move(effect));
  }
  bench::RunShowFrames(state, show.Written());
}

void BM_SlideWithoutEffects(benchmark::State& state) {
  RunSlide(state, {});
}

void BM_SlideWithOneWavesEffect(benchmark::State& state) {
  std::vector<std::unique_ptr<QX_FX_Constructor>> effects;
  effects.push_back(std::make_unique<QX_WavesFX>());
  RunSlide(state, std::move(effects));
}

void BM_SlideWithThreeChainedEffects(benchmark::State& state) {
  std::vector<std::unique_ptr<QX_FX_Constructor>> effects;
  auto waves = std::make_unique<QX_WavesFX>();
  waves->FXMode.SetValue(1);
  auto underwater = std::make_unique<QX_UnderwaterFX>();
  underwater->FXMode.SetValue(1);
  effects.push_back(std::move(waves));                // drawn last, onto the screen
  effects.push_back(std::move(underwater));           // reads the water's output
  effects.push_back(std::make_unique<QX_WaterFX>());  // drawn first, over the picture
  RunSlide(state, std::move(effects));
}

BENCHMARK(BM_SlideWithoutEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideWithOneWavesEffect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideWithThreeChainedEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
