// Text and explosions on a 1920 x 1080 headless device: one frame each of a full-screen scrolling text
// (rasterised once into its texture, then shifted through its sprite every frame) and of a full-height
// explosion, advanced, drawn over the picture and presented.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "params/PictureSize.h"
#include "params/Random.h"
#include "particles/QX_ExplosionConstructor.h"
#include "particles/QX_StaticTextConstructor.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "platform/text/FontRasterizer.h"
#include "platform/text/TextFormat.h"
#include "platform/text/TextLayout.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"

namespace {

using namespace gk;

std::vector<uint8_t> Picture() {
  image::Image img;
  img.width = 1920;
  img.height = 1080;
  img.rgba.resize(size_t{1920} * 1080 * 4);
  for (uint32_t y = 0; y < 1080; ++y)
    for (uint32_t x = 0; x < 1920; ++x) {
      uint8_t* p = &img.rgba[(size_t{y} * 1920 + x) * 4];
      p[0] = 20, p[1] = static_cast<uint8_t>(x / 8), p[2] = static_cast<uint8_t>(y / 8), p[3] = 255;
    }
  return image::EncodePng(img);
}

// Advances, draws and presents `constructor`'s object on a 1920 x 1080 slide, once per iteration.
void RunFrames(benchmark::State& state, QX_ABObj_Constructor& constructor) {
  gfx::PresentParameters params;
  params.backBufferWidth = 1920;
  params.backBufferHeight = 1080;
  std::string error;
  auto device = gfx::Device::CreateHeadless(params, &error);
  if (!device) return state.SkipWithError(error.c_str());
  QX_DocResManager manager;
  const ResourceKey picture{u"C:\\picture.png", 1};
  ResourceRecord record;
  record.path = picture.name;
  record.data = Picture();
  manager.ImageRecords().push_back({picture, {record}});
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

  std::vector<std::shared_ptr<QX_ABObj>> objects{std::shared_ptr<QX_ABObj>(constructor.CreateRenderObject())};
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

// A full-screen scrolling text of 20 lines of 48-pixel Arial moving up.
void BM_ScrollingTextFrame(benchmark::State& state) {
  SetCurrentPictureSize(1920, 1080);
  QX_ScrollingTextConstructor text;
  text.centre.value = {960, 540, 0};
  text.spriteWidth.value = 1920;
  text.spriteHeight.value = 1080;
  text.hAlign.value = 1;
  text.font.value.height = 48;
  text.colour.value = 0x00FFFFFF;
  text.scrollSpeed.value = 20;
  qx_string lines;
  for (int i = 0; i < 20; ++i) lines += u"The quick brown fox jumps over the lazy dog, line by line.\n";
  text.text.value = lines;
  RunFrames(state, text);
}
BENCHMARK(BM_ScrollingTextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// An explosion 1,000 pixels across in the middle of the picture, shown.
void BM_ExplosionFrame(benchmark::State& state) {
  SetCurrentPictureSize(1920, 1080);
  SeedRandom(1);
  QX_ExplosionConstructor explosion;
  explosion.centre.value = {960, 540, 0};
  explosion.sizeScale.value = 1000;
  explosion.colour.value = 0x0020A0FF;
  explosion.secondColour.value = 0x000010A0;
  RunFrames(state, explosion);
}
BENCHMARK(BM_ExplosionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture alone, for comparison.
void BM_PictureFrame(benchmark::State& state) {
  SetCurrentPictureSize(1920, 1080);
  QX_StaticTextConstructor nothing;  // no box: draws nothing
  RunFrames(state, nothing);
}
BENCHMARK(BM_PictureFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Laying out the scrolling text's 20 centred lines of 48-pixel bold Arial, as its one rasterisation does
// before it draws: shaping, line breaking and placing the glyphs. Latin text, the same with each
// character measured on its own (no shaping), and a line of Arabic, Devanagari, Chinese and Greek.
class UnshapedMeasure : public TextMeasure {
public:
  explicit UnshapedMeasure(const FontRasterizer& font) : font(font) {}
  int Advance(char32_t c) const override { return font.Advance(c); }
  int LineHeight() const override { return font.LineHeight(); }

private:
  const FontRasterizer& font;
};

void BM_TextLayout(benchmark::State& state, const char16_t* line, bool shaped) {
  auto font = FontRasterizer::Create({48, 700, false, u"Arial"});
  if (!font) return state.SkipWithError("no font");
  const UnshapedMeasure unshaped(*font);
  const TextMeasure& measure = shaped ? static_cast<const TextMeasure&>(*font) : unshaped;
  std::u16string text;
  for (int i = 0; i < 20; ++i) text += std::u16string(line) + u"\n";
  LayoutText(text, gfx::Rect{0, 0, 1920, 1080}, DT_CENTER, measure);  // fallback faces looked up once
  for (auto _ : state) {
    benchmark::DoNotOptimize(LayoutText(text, gfx::Rect{0, 0, 1920, 1080}, DT_CENTER, measure));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_CAPTURE(BM_TextLayout, latin, u"The quick brown fox jumps over the lazy dog, line by line.", true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLayout, latin_unshaped, u"The quick brown fox jumps over the lazy dog, line by line.", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLayout, scripts, u"مرحبا بالعالم · नमस्ते दुनिया · 你好，世界 · Γειά σου κόσμε", true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
