// Screen effects on a 1920 × 1080 slide drawn headless: the slide alone, with one waves effect over the
// picture, and with three effects chained through the scene capture (waves and underwater reading the
// capture, water over the picture). Each iteration is one frame: advance, draw, present (which waits
// for the frame on a headless device).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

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

constexpr uint32_t kWidth = 1920, kHeight = 1080;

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

// One slide of the picture with the effects, each with an unpainted mask in the resource table.
std::vector<uint8_t> Show(std::vector<std::unique_ptr<QX_FX_Constructor>> effects) {
  static const std::vector<uint8_t> picture = PicturePng();
  image::Image mask{512, 512, std::vector<uint8_t>(512 * 512 * 4, 0xFF)};
  for (size_t i = 3; i < mask.rgba.size(); i += 4) mask.rgba[i] = 0;
  const std::vector<uint8_t> maskPng = image::EncodePng(mask);

  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();
  auto slide = std::make_shared<QX_SlideContainer>();
  slide->FadeIn = 0;
  slide->Show = 1000;
  slide->FadeOut = 0;
  slide->scene = std::make_shared<QX_2D_Light>();
  slide->scene->Picture = {u"C:\\pictures\\bench.png", 1};
  ResourceRecord record;
  record.path = slide->scene->Picture.name;
  record.data = picture;
  doc.resources->ImageRecords().push_back({slide->scene->Picture, {record}});
  for (auto& effect : effects) {
    doc.resources->GuidImages().push_back({effect->MaskId, u"", true, QX_Blob{maskPng, u""}});
    slide->visualConstructors.push_back(std::move(effect));
  }
  doc.slideshow->slides.push_back(slide);
  doc.resources->AfterRead(3);
  return WriteSceneDocument(doc);
}

void RunSlide(benchmark::State& state, std::vector<std::unique_ptr<QX_FX_Constructor>> effects) {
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
  SceneDocument doc = LoadSceneDocument(Show(std::move(effects)));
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

void BM_SlideWithoutEffects(benchmark::State& state) { RunSlide(state, {}); }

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
  effects.push_back(std::move(waves));       // drawn last, onto the screen
  effects.push_back(std::move(underwater));  // reads the water's output
  effects.push_back(std::make_unique<QX_WaterFX>());  // drawn first, over the picture
  RunSlide(state, std::move(effects));
}

BENCHMARK(BM_SlideWithoutEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideWithOneWavesEffect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlideWithThreeChainedEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
