// What a show costs: one show frame (1920 × 1080 picture, camera moving, 1920 × 1080 headless device),
// and the time from the document's bytes to the first show frame for a show of ten 4K JPEG pictures.
#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "player/ScenePlayer.h"
#include "scene/SceneDocument.h"

namespace {

using namespace gk;

// A picture with smooth gradients and some detail, so that the encoder has real work to do.
std::vector<uint8_t> Jpeg(uint32_t w, uint32_t h, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(size_t{y} * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w + seed * 20);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>(((x / 64 + y / 64 + seed) % 2) * 120 + (x ^ y) % 40);
    }
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, static_cast<int>(w), static_cast<int>(h), 3, rgb.data(), 90);
  return out;
}

std::vector<uint8_t> Show(const std::vector<std::vector<uint8_t>>& pictures, bool camera) {
  SceneDocument doc;
  doc.header = u"VNT v 4.0.0";
  doc.slideshow = std::make_shared<QX_SlideShow_Light>();
  doc.resources = std::make_shared<QX_DocResManager>();
  for (size_t i = 0; i < pictures.size(); ++i) {
    auto slide = std::make_shared<QX_SlideContainer>();
    slide->scene = std::make_shared<QX_2D_Light>();
    slide->scene->Picture = {FromUtf8("C:\\bench\\" + std::to_string(i) + ".jpg"), static_cast<int64_t>(i)};
    slide->scene->Camera.Enabled = camera ? 1 : 0;
    ResourceRecord record;
    record.path = slide->scene->Picture.name;
    record.data = pictures[i];
    doc.resources->ImageRecords().push_back({slide->scene->Picture, {record}});
    doc.slideshow->slides.push_back(slide);
  }
  doc.resources->AfterRead(3);
  return WriteSceneDocument(doc);
}

std::unique_ptr<gfx::Device> Device1080() {
  gfx::PresentParameters params;
  params.backBufferWidth = 1920;
  params.backBufferHeight = 1080;
  return gfx::Device::CreateHeadless(params);
}

void BM_ShowFrame(benchmark::State& state) {
  const auto bytes = Show({Jpeg(1920, 1080, 1)}, true);
  auto device = Device1080();
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  SeedRandom(1);
  ScenePlayer player([&bytes] { return bytes; });
  player.AddDisplay(*device);
  player.RenderFrame(0);
  player.RenderFrame(0);
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 30;
    player.RenderFrame(t);
    (void)device->Present();  // a headless device is never lost
  }
}
BENCHMARK(BM_ShowFrame)->Unit(benchmark::kMillisecond);

void BM_TimeToFirstShowFrame(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> pictures;
  for (uint32_t i = 0; i < 10; ++i) pictures.push_back(Jpeg(3840, 2160, i));
  const auto bytes = Show(pictures, false);
  state.counters["document MB"] = static_cast<double>(bytes.size()) / 1e6;
  auto device = Device1080();
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  for (auto _ : state) {
    auto player = std::make_unique<ScenePlayer>([&bytes] { return bytes; });
    player->AddDisplay(*device);
    for (int frame = 0; frame < 3; ++frame)
      player->RenderFrame(0);  // loading picture, load, first show frame
    (void)device->Present();   // a headless device is never lost
    // The pictures still decoding for later slides are let go outside the figure.
    state.PauseTiming();
    player.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TimeToFirstShowFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
