// The background scenes with a look of their own on a 1920 × 1080 slide drawn headless, beside a plain
// picture slide: glass ball, falling code, lake (with a mask) and rain rings (10 and 32 drops). Each
// draws its picture in one full-screen pass instead of the plain copy. Each iteration is one frame:
// advance, draw, present (which waits for the frame on a headless device).
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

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

constexpr uint32_t kWidth = 1920, kHeight = 1080;
const qx_string kMaskId = u"{5B0F3A2E-9C4D-4A71-8E26-0D9F1C3B7A58}";

std::vector<uint8_t> PicturePng() {
  image::Image img{kWidth, kHeight, std::vector<uint8_t>(size_t{kWidth} * kHeight * 4)};
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &img.rgba[(size_t{y} * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 40.0));
      p[1] = static_cast<uint8_t>(128 + 100 * std::sin(y / 30.0));
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      p[3] = 0xFF;
    }
  return image::EncodePng(img);
}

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

std::vector<uint8_t> Show(std::shared_ptr<QX_2D_Light> scene) {
  static const std::vector<uint8_t> picture = PicturePng();
  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();
  auto slide = std::make_shared<QX_SlideContainer>();
  slide->FadeIn = 0;
  slide->Show = 1000;
  slide->FadeOut = 0;
  slide->scene = std::move(scene);
  slide->scene->Picture = {u"C:\\pictures\\bench.png", 1};
  ResourceRecord record;
  record.path = slide->scene->Picture.name;
  record.data = picture;
  doc.resources->ImageRecords().push_back({slide->scene->Picture, {record}});
  doc.resources->GuidImages().push_back({*ParseGuid(kMaskId), u"", true, QX_Blob{LakeMaskPng(), u""}});
  doc.slideshow->slides.push_back(slide);
  doc.resources->AfterRead(3);
  return WriteSceneDocument(doc);
}

void RunScene(benchmark::State& state, std::shared_ptr<QX_2D_Light> scene) {
  gfx::PresentParameters params;
  params.backBufferWidth = kWidth;
  params.backBufferHeight = kHeight;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  ViewState viewState;
  SetCurrentDevice(device.get());
  SetCurrentViewState(&viewState);
  SceneDocument doc = LoadSceneDocument(Show(std::move(scene)));
  QX_DocResManager::SetCurrent(doc.resources.get());
  DeviceResources::Attach(*doc.resources, *device);
  doc.slideshow->PrepareSlides();
  doc.slideshow->SetPicturePosition(kPictureFill);
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30;
    doc.slideshow->Advance(t);
    if (gfx::Succeeded(device->BeginScene())) doc.slideshow->Render(0);
    device->EndScene();
    device->Present();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainPictureScene(benchmark::State& state) { RunScene(state, std::make_shared<QX_2D_Light>()); }

void BM_GlassBallScene(benchmark::State& state) {
  auto ball = std::make_shared<QX_GlassBallLight>();
  RunScene(state, ball);
}

void BM_FallingCodeScene(benchmark::State& state) { RunScene(state, std::make_shared<QX_MatrixCodeLight>()); }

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
