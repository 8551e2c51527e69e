#pragma once
// A show of one 1920 × 1080 slide that never changes, for the benchmarks of scenes and screen effects:
// the benchmark builds the slide (its scene, objects and masks), the show is written and loaded as a
// document, and each iteration is one frame of the slideshow: advance, draw, present (which waits for
// the frame on a headless device).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneDocument.h"
#include "scene/SceneLayout.h"
#include "scene/ShowContext.h"

namespace gk::bench {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

// A busy picture of the frame's size (waves of red and green, a pattern in blue), encoded once.
inline const std::vector<uint8_t>& PicturePng() {
  static const std::vector<uint8_t> png = [] {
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
  }();
  return png;
}

// A 512 × 512 mask that is unpainted (transparent) everywhere.
inline std::vector<uint8_t> UnpaintedMaskPng() {
  image::Image mask{512, 512, std::vector<uint8_t>(512 * 512 * 4, 0xFF)};
  for (size_t i = 3; i < mask.rgba.size(); i += 4) mask.rgba[i] = 0;
  return image::EncodePng(mask);
}

// A document of one slide shown for good (no fades) with `scene` over the busy picture. The caller adds
// objects and masks, then writes it with Written().
struct OneSlideShow {
  explicit OneSlideShow(std::shared_ptr<QX_2D_Light> scene) {
    doc.header = u"VNT v 4.0.0";
    doc.slideshow = std::make_shared<QX_SlideShow_Light>();
    doc.resources = std::make_shared<QX_DocResManager>();
    slide = std::make_shared<QX_SlideContainer>();
    slide->FadeIn = 0;
    slide->Show = 1000;
    slide->FadeOut = 0;
    slide->scene = scene ? std::move(scene) : std::make_shared<QX_2D_Light>();
    slide->scene->Picture = {u"C:\\pictures\\bench.png", 1};
    ResourceRecord record;
    record.path = slide->scene->Picture.name;
    record.data = PicturePng();
    doc.resources->ImageRecords().push_back({slide->scene->Picture, {record}});
    doc.slideshow->slides.push_back(slide);
  }
  std::vector<uint8_t> Written() {
    doc.resources->AfterRead(3);
    return WriteSceneDocument(doc);
  }

  SceneDocument doc;
  std::shared_ptr<QX_SlideContainer> slide;
};

// Loads the document on a 1920 × 1080 headless device and draws one frame per iteration.
inline void RunShowFrames(benchmark::State& state, const std::vector<uint8_t>& document) {
  gfx::PresentParameters params;
  params.backBufferWidth = kWidth;
  params.backBufferHeight = kHeight;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) return state.SkipWithError(error.c_str());
  SceneDocument doc = LoadSceneDocument(document);
  ShowContext context;
  context.device = device.get();
  context.resources = doc.resources.get();
  ShowScope scope(context);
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
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  doc.slideshow.reset();
}

}  // namespace gk::bench
