// Objects at the worst values their limits let through, on a 1920 x 1080 headless device: one frame each,
// advanced, drawn over the picture and presented. The stored values are far beyond the limits (a bolt of a
// million segments, texts and sprites of a billion pixels, a billion rays); what is measured is the frame
// of the cut values. docs/limits.md gives the limits.
#include <benchmark/benchmark.h>

#include <memory>

#include "particles/QX_DischargeFXConstructor.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_StaticTextConstructor.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_RadialRays.h"
#include "scene/ShowContext.h"
#include "support/SlideRenderRig.h"

namespace {

using namespace gk;

// Advances, draws and presents `constructor`'s object on a 1920 x 1080 slide, once per iteration.
void RunFrames(benchmark::State& state, QX_ABObj_Constructor& constructor) {
  test::SlideRenderRig rig(1920, 1080);
  if (!rig.Ok()) return state.SkipWithError(rig.error.c_str());
  const ResourceKey picture{u"C:\\picture.png", 1};
  rig.FileImage(picture, test::Png(1920, 1080, [](uint32_t x, uint32_t y) {
                  return 0xFF140000u | ((x / 8) << 8) | (y / 8);
                }));
  rig.Open(picture);
  rig.Add(constructor);  // says once on standard error which values were cut
  float t = 0;
  for (auto _ : state) rig.Draw(t += 1.0f / 30.0f);
}

// A bolt of a million segments (256 are drawn) across the picture, glowing.
void BM_BoltOfAMillionSegments(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_DischargeFXConstructor bolt;
  bolt.startPoint.value = {100, 100, 0};
  bolt.endPoint.value = {1800, 1000, 0};
  bolt.count.value = 1000000;
  RunFrames(state, bolt);
}
BENCHMARK(BM_BoltOfAMillionSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bolt of 2^31-1 segments each 2^31-1 pixels wide: 32 sprites that each cover the screen.
void BM_BoltOfHugeSegments(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_DischargeFXConstructor bolt;
  bolt.startPoint.value = {100, 100, 0};
  bolt.endPoint.value = {1800, 1000, 0};
  bolt.count.value = 2147483647u;
  bolt.sizeScale.value = 2147483647u;
  RunFrames(state, bolt);
}
BENCHMARK(BM_BoltOfHugeSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scrolling text with SpriteWidth, SpriteHeight and Count of a billion: 16 screen-covering sprites of
// an 8192 x 2048 text texture.
void BM_ScrollingTextOfABillionPixels(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_ScrollingTextConstructor text;
  text.centre.value = {960, 540, 0};
  text.spriteWidth.value = 1000000000;
  text.spriteHeight.value = 1000000000;
  text.count.value = 1000000000;
  text.scrollSpeed.value = 20;
  text.colour.value = 0x00FFFFFF;
  text.text.value = u"The quick brown fox jumps over the lazy dog.";
  RunFrames(state, text);
}
BENCHMARK(BM_ScrollingTextOfABillionPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fog of a million sprites each larger than the picture: 32 drawn.
void BM_FogOfHugeSprites(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_FogConstructor fog;
  fog.count.value = 1000000;
  fog.sizeScale.value = 1000000;
  RunFrames(state, fog);
}
BENCHMARK(BM_FogOfHugeSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

// A billion fish: a full sprite array of 16384 fish of 8 pixels, or 1658 fish of 200 pixels (32
// pictures' worth).
void BM_FishAtTheCountLimit(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_FishConstructor fish;
  fish.count.value = 1000000000;
  fish.sizeScale.value = static_cast<uint32_t>(state.range(0));
  RunFrames(state, fish);
}
BENCHMARK(BM_FishAtTheCountLimit)->Arg(8)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A billion rays each a million pixels long and wide: 32 drawn.
void BM_RaysOfABillion(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  QX_RadialRays rays;
  rays.RayCount.value = 1000000000;
  rays.RayLength.value = 1000000;
  rays.RayWidth.value = 1000000;
  RunFrames(state, rays);
}
BENCHMARK(BM_RaysOfABillion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
