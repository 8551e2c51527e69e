// The background scenes with a look of their own on a 1920 × 1080 slide drawn headless, beside a plain
// picture slide: glass ball, falling code, lake (with a mask) and rain rings (10 and 32 drops). Each
// draws its picture in one full-screen pass instead of the plain copy. Each iteration is one frame:
// advance, draw, present (which waits for the frame on a headless device).
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "OneSlideShow.h"
#include "document/Guid.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_LightVariants.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneDocument.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace {

using namespace gk;

const qx_string kMaskId = u"{5B0F3A2E-9C4D-4A71-8E26-0D9F1C3B7A58}";

// Water on the lower 40 % of a 512 × 512 mask.
std::vector<uint8_t> LakeMaskPng() {
  image::Image mask{512, 512, std::vector<uint8_t>(512 * 512 * 4, 0)};
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) {
      uint8_t* p = &mask.rgba[(size_t{y} * 512 + x) * 4];
      p[0] = p[1] = p[2] = y >= 307 ? 255 : 0;
      p[3] = 255;
    }
  return image::EncodePng(mask);
}

// One slide of the picture in `scene`, with the lake's mask in the resource table.
void RunScene(benchmark::State& state, std::shared_ptr<QX_2D_Light> scene) {
  bench::OneSlideShow show(std::move(scene));
  show.doc.resources->GuidImages().push_back({*ParseGuid(kMaskId), u"", true, QX_Blob{LakeMaskPng(), u""}});
  bench::RunShowFrames(state, show.Written());
}

void BM_PlainPictureScene(benchmark::State& state) {
  RunScene(state, std::make_shared<QX_2D_Light>());
}

void BM_GlassBallScene(benchmark::State& state) {
  auto ball = std::make_shared<QX_GlassBallLight>();
  RunScene(state, ball);
}

void BM_FallingCodeScene(benchmark::State& state) {
  RunScene(state, std::make_shared<QX_MatrixCodeLight>());
}

void BM_LakeScene(benchmark::State& state) {
  auto lake = std::make_shared<FakeLake2D>();
  lake->MaskId = kMaskId;
  RunScene(state, lake);
}

void BM_WaterRingScene(benchmark::State& state) {
  auto rings = std::make_shared<QX_WaterRingLight>();
  rings->Drops = static_cast<uint32_t>(state.range(0));
  RunScene(state, rings);
}

BENCHMARK(BM_PlainPictureScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlassBallScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FallingCodeScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LakeScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterRingScene)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
