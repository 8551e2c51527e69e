// Fire, clouds, light, the distortions and the flame scene on a 1920 × 1080 slide drawn headless: one frame
// of the slide with one effect over the picture (each effect kind in turn), and one frame of the flame
// scene with its flames and heat haze. Compare with effects_bench's slide without effects.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>

#include "OneSlideShow.h"
#include "document/QX_DocResManager.h"
#include "effects/QX_BendFX.h"
#include "effects/QX_CloudFX.h"
#include "effects/QX_ExpandFX.h"
#include "effects/QX_FireFX.h"
#include "effects/QX_FlameLight.h"
#include "effects/QX_LightFX.h"
#include "effects/QX_MoveFX.h"
#include "effects/QX_RadialWaveFX.h"
#include "effects/QX_RotationFX.h"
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

using bench::kHeight;
using bench::kWidth;

// One slide of the picture (in the given scene) with the effect, its mask unpainted.
void RunSlide(benchmark::State& state, std::unique_ptr<QX_FX_Constructor> effect,
              std::shared_ptr<QX_2D_Light> scene = nullptr) {
  // The mask is encoded on the first call only; every later RunSlide in this run reuses the same
  // bytes.
  static const std::vector<uint8_t> maskPng = bench::UnpaintedMaskPng();
  // With a null scene the show builds a plain QX_2D_Light; a scene passed in (the flame scene)
  // receives the busy picture instead.
  bench::OneSlideShow show(std::move(scene));
  // The flame-scene benchmark passes no effect, so its slide has neither a constructor nor a mask
  // record.
  if (effect) {
    // The mask record must be pushed before the effect is moved into the slide, because after the
    // move `effect` is empty and MaskId could no longer be read.
    show.doc.resources->GuidImages().push_back({effect->MaskId, u"", true, QX_Blob{maskPng, u""}});
    show.slide->visualConstructors.push_back(std::move(effect));
  }
  // The timed frames draw the document as read back from Written(), not the objects built here, so
  // every field set on the effect must survive writing and loading.
  bench::RunShowFrames(state, show.Written());
}

// The brush effects cover the whole picture with their quad.
template <class T>
std::unique_ptr<T> Covering() {
  auto effect = std::make_unique<T>();
  // Floats because the corner values are float vectors: the quad spans 0–1920 by 0–1080, the whole
  // frame.
  const float w = kWidth, h = kHeight;
  effect->BrushQuad.corners[0].value = {0, 0, 0};
  effect->BrushQuad.corners[1].value = {0, h, 0};
  effect->BrushQuad.corners[2].value = {w, 0, 0};
  effect->BrushQuad.corners[3].value = {w, h, 0};
  return effect;
}

void BM_Fire(benchmark::State& state) {
  RunSlide(state, Covering<QX_FireFX>());
}
void BM_Clouds(benchmark::State& state) {
  RunSlide(state, Covering<QX_CloudFX>());
}
void BM_Light(benchmark::State& state) {
  RunSlide(state, std::make_unique<QX_LightFX>());
}
void BM_LightII(benchmark::State& state) {
  auto light = std::make_unique<QX_LightFX_II>();
  // DenseRange(0, 3) below gives this benchmark four runs, with BlendMode 0, 1, 2 and 3 in turn;
  // Intensity and colour stay fixed so that only the mode differs between them.
  light->BlendMode.SetValue(static_cast<int32_t>(state.range(0)));
  light->Intensity.SetValue(50);
  light->LightColor.SetValue(0x0080C0FF);
  RunSlide(state, std::move(light));
}
void BM_Move(benchmark::State& state) {
  RunSlide(state, std::make_unique<QX_MoveFX>());
}
void BM_Expand(benchmark::State& state) {
  auto expand = std::make_unique<QX_ExpandFX>();
  // 960, 540 is the middle of the 1920 × 1080 frame (half of each side).
  expand->Center.value = {960, 540, 0};
  RunSlide(state, std::move(expand));
}
void BM_RadialWave(benchmark::State& state) {
  auto wave = std::make_unique<QX_RadialWaveFX>();
  wave->Center.value = {960, 540, 0};
  RunSlide(state, std::move(wave));
}
void BM_Rotation(benchmark::State& state) {
  auto rotation = std::make_unique<QX_RotationFX>();
  rotation->Center.value = {960, 540, 0};
  rotation->Speed.SetValue(100);
  RunSlide(state, std::move(rotation));
}
void BM_Bend(benchmark::State& state) {
  auto bend = Covering<QX_BendFX>();
  // The centre sits on the bottom edge, halfway across: x = 1920 / 2, y = 1080.
  bend->Center.value = {960, 1080, 0};
  bend->Bend1.SetValue(100);
  bend->BendAmount.SetValue(50);
  RunSlide(state, std::move(bend));
}
void BM_FlameScene(benchmark::State& state) {
  // No effect is added; the flame scene replaces the plain scene, so its own flames and haze are
  // all that this frame adds to the picture.
  RunSlide(state, nullptr, std::make_shared<QX_FlameLight>());
}

// Real time rather than CPU time, since presenting waits for the frame and that wait is part of
// each iteration.
BENCHMARK(BM_Fire)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clouds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Light)->Unit(benchmark::kMillisecond)->UseRealTime();
// Registers BM_LightII with the arguments 0, 1, 2 and 3, read back by state.range(0).
BENCHMARK(BM_LightII)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Move)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialWave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlameScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Supplies main(), which runs every benchmark registered in this file.
BENCHMARK_MAIN();
