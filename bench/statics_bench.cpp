// Text and explosions on a 1920 x 1080 headless device: one frame each of a full-screen scrolling text
// (rasterised once into its texture, then shifted through its sprite every frame) and of a full-height
// explosion, advanced, drawn over the picture and presented.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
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
#include "scene/ShowContext.h"
#include "scene/ViewState.h"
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
  rig.Add(constructor);
  float t = 0;
  for (auto _ : state) rig.Draw(t += 1.0f / 30.0f);
}

// A full-screen scrolling text of 20 lines of 48-pixel Arial moving up.
void BM_ScrollingTextFrame(benchmark::State& state) {
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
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
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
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
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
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
BENCHMARK_CAPTURE(BM_TextLayout, latin_unshaped,
                  u"The quick brown fox jumps over the lazy dog, line by line.", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLayout, scripts, u"مرحبا بالعالم · नमस्ते दुनिया · 你好，世界 · Γειά σου κόσμε", true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
