// Effects whose mask is white all over draw without reading it: the mask is measured once, and the
// mask-less techniques must draw exactly what the masked ones draw with a mask of full strength.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "EffectTestSupport.h"
#include "effects/MaskCoverage.h"
#include "effects/QX_CloudFX.h"
#include "effects/QX_RadialWaveFX.h"
#include "effects/QX_UnderwaterFX.h"
#include "effects/QX_WavesFX.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/TextureLoader.h"
#include "platform/image/Image.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneLayout.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

// Screen size used by every render in this file. The picture is built to match it.
constexpr uint32_t kW = 160, kH = 90;

// A 512 × 512 mask PNG of `argb`, with the texel (x, y) set to `odd` when given.
std::vector<uint8_t> Mask(uint32_t argb, std::optional<uint32_t> odd = std::nullopt, uint32_t x = 0,
                          uint32_t y = 0) {
  image::Image img;
  img.width = img.height = 512;
  img.rgba.resize(size_t{512} * 512 * 4);
  for (uint32_t i = 0; i < 512 * 512; ++i) {
    // Texels are walked row by row, so index y * 512 + x picks the odd texel. For example, (511,
    // 511) is the last index, 262143.
    const uint32_t c = (odd && i == y * 512 + x) ? *odd : argb;
    // The ARGB word is split into R, G, B and A bytes, with alpha taken from the top byte. So
    // 0x00FFFFFF becomes white with alpha 0.
    img.rgba[i * 4] = (c >> 16) & 0xFF;
    img.rgba[i * 4 + 1] = (c >> 8) & 0xFF;
    img.rgba[i * 4 + 2] = c & 0xFF;
    img.rgba[i * 4 + 3] = c >> 24;
  }
  return image::EncodePng(img);
}

// Every case is measured twice to show that measuring does not change the texture. The full cases
// show that only red decides: 0xFFFF0000 counts as full. The 0x00FEFFFF texel differs from white
// only in red (0xFE) and makes the mask not full.
TEST(MaskCoverageTest, OnlyAMaskOfFullRedInEveryTexelIsFullEverywhere) {
  auto device = test::MakeDevice(64, 64);
  // Without a headless device there is nothing to upload the masks to, so the test is skipped.
  if (!device) GTEST_SKIP() << "no headless device";
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    bool full;
  };
  const Case cases[] = {
      {"white with alpha 0, as an unpainted mask is filed", Mask(0x00FFFFFF), true},
      {"only red counts", Mask(0xFFFF0000), true},
      {"one texel a step short of full, in the last corner", Mask(0x00FFFFFF, 0x00FEFFFF, 511, 511), false},
      {"one black texel in the first corner", Mask(0xFFFFFFFF, 0xFF000000, 0, 0), false},
      {"black", Mask(0xFF000000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::TexturePtr texture;
    ASSERT_TRUE(gfx::Succeeded(gfx::CreateTextureFromFileInMemory(*device, c.png, 1, &texture)));
    EXPECT_EQ(MaskIsFullEverywhere(texture), c.full);
    EXPECT_EQ(MaskIsFullEverywhere(texture), c.full) << "measuring leaves the mask as it was";
  }
  // A null texture is reported as not full rather than failing.
  EXPECT_FALSE(MaskIsFullEverywhere(nullptr));
  gfx::TexturePtr target;
  // An 8 × 8 A8R8G8B8 render target in the default pool. MaskIsFullEverywhere must answer false
  // for it, because it is not read back.
  ASSERT_TRUE(gfx::Succeeded(device->CreateTexture(8, 8, 1, gfx::D3DUSAGE_RENDERTARGET, gfx::D3DFMT_A8R8G8B8,
                                                   gfx::D3DPOOL_DEFAULT, &target)));
  EXPECT_FALSE(MaskIsFullEverywhere(target)) << "a render target is not read back";
}

// Builds a show with the given effect and its mask, or the picture alone when the effect is null.
// It then draws frames 0.1 s apart up to t and returns the last one. If the runner fails, it
// returns empty pixels, which LargestDifference scores as 256.
gfx::Pixels Render(std::unique_ptr<QX_FX_Constructor> effect, const std::vector<uint8_t>& mask, float t) {
  test::EffectShow show;
  // The column value wraps at a byte. For example, x = 40 gives 280 & 0xFF = 24.
  show.picture = test::WavyPicture(kW, kH, [](uint32_t x) { return (x * 7) & 0xFF; });
  if (effect) {
    show.masks.push_back({effect->MaskId, mask});
    show.objects.push_back(std::move(effect));
  }
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  if (!runner.Ok()) return {};
  gfx::Pixels frame;
  // The 1e-4 slack keeps the frame at exactly t even if i * 0.1f rounds a little above t. For t =
  // 0.6, this draws seven frames, i = 0 … 6.
  for (int i = 0; i * 0.1f <= t + 1e-4f; ++i) frame = runner.Frame(i * 0.1f);
  return frame;
}

// Largest difference over the red, green and blue bytes; every fourth byte (alpha) is skipped.
// Different sizes or empty pixels give 256, which is above any byte difference, so a failed render
// can never pass a "≤ 1" check.
int LargestDifference(const gfx::Pixels& a, const gfx::Pixels& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return largest;
}

TEST(MaskEverywhereRenderTest, AWhiteMaskDrawsWhatTheMaskedTechniquesDrawAtFullStrength) {
  // The same mask with one texel a step short of full in a far corner keeps the masked techniques:
  // apart from that texel's own neighbourhood (a fraction of a screen pixel) both read full strength.
  const std::vector<uint8_t> white = Mask(0x00FFFFFF);
  const std::vector<uint8_t> nearlyWhite = Mask(0x00FFFFFF, 0x00FEFFFF, 511, 511);
  // The reference frame without any effect. The mask argument is not used because there is no
  // effect to attach it to.
  const gfx::Pixels plain = Render(nullptr, white, 0.6f);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QX_FX_Constructor>()> make;
  };
  // Fills the corners in the order (l, t), (l, b), (r, t), (r, b). For example, quad(*e, 0, 0,
  // 160, 60) covers the top 60 rows of the 160 × 90 screen.
  auto quad = [](QX_FX_Constructor& e, float l, float t, float r, float b) {
    e.BrushQuad.corners[0].value = {l, t, 0};
    e.BrushQuad.corners[1].value = {l, b, 0};
    e.BrushQuad.corners[2].value = {r, t, 0};
    e.BrushQuad.corners[3].value = {r, b, 0};
  };
  const Case cases[] = {
      {"underwater",
       [] {
         auto e = std::make_unique<QX_UnderwaterFX>();
         e->Amplitude.SetValue(400);
         return e;
       }},
      {"waves",
       [] {
         auto e = std::make_unique<QX_WavesFX>();
         e->Amplitude.SetValue(200);
         return e;
       }},
      {"radial waves over the picture",
       [] {
         auto e = std::make_unique<QX_RadialWaveFX>();
         e->Center.value = {70, 40, 0};
         e->Amplitude.SetValue(400);
         return e;
       }},
      {"radial waves over the captured scene",
       [] {
         auto e = std::make_unique<QX_RadialWaveFX>();
         e->Center.value = {70, 40, 0};
         e->Amplitude.SetValue(400);
         // FXMode 1 is the variant the case names "over the captured scene".
         e->FXMode.SetValue(1);
         return e;
       }},
      {"clouds in their quad",
       [&] {
         auto e = std::make_unique<QX_CloudFX>();
         quad(*e, 0, 0, 160, 60);
         return e;
       }},
      {"clouds over the captured scene",
       [&] {
         auto e = std::make_unique<QX_CloudFX>();
         quad(*e, 0, 0, 160, 60);
         e->FXMode.SetValue(1);
         return e;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rendered with the all-white mask, which lets the mask-less technique be used.
    const gfx::Pixels everywhere = Render(c.make(), white, 0.6f);
    // The nearly white mask keeps the masked technique. That technique reads full strength
    // everywhere except near the corner texel.
    const gfx::Pixels masked = Render(c.make(), nearlyWhite, 0.6f);
    // Saved for inspection; it does not affect the result.
    test::SavePng(everywhere, std::string("mask_everywhere_") + c.name);
    // Requiring a mean change above 0.5 from the plain picture stops the next check from passing
    // merely because neither render did anything.
    EXPECT_GT(test::MeanDifference(everywhere, plain), 0.5) << "the effect acts";
    // A per-channel tolerance of 1 allows for rounding between the two techniques and for the one
    // short texel.
    EXPECT_LE(LargestDifference(everywhere, masked), 1);
  }
}

TEST(MaskEverywhereRenderTest, APictureHiddenByTheFirstEffectIsNotDrawnUnderIt) {
  // The first object to draw, a distortion of the picture itself through an opaque pass with a white
  // mask, repaints every pixel of the picture: the slide leaves its picture out. Whatever the target held
  // before, the frame is the same, and it is the frame drawn with the picture under the effect (the same
  // effect with a mask a step short of full keeps the blended pass, and the picture under it).
  const std::vector<uint8_t> white = Mask(0x00FFFFFF);
  const std::vector<uint8_t> nearlyWhite = Mask(0x00FFFFFF, 0x00FEFFFF, 511, 511);
  // Each call makes a fresh underwater effect. FXMode 0 distorts the picture itself; 1 is the
  // captured-scene case.
  auto underwater = [](int32_t fxMode) {
    auto e = std::make_unique<QX_UnderwaterFX>();
    e->Amplitude.SetValue(400);
    e->FXMode.SetValue(fxMode);
    return e;
  };
  struct Case {
    const char* name;
    std::function<std::vector<std::unique_ptr<QX_FX_Constructor>>()> objects;  // the last drawn first
    const std::vector<uint8_t>* mask;
    int32_t mode;  // picture position
    bool hidden;
  };
  // Wraps a single effect in the vector form that the cases return.
  auto one = [](std::unique_ptr<QX_FX_Constructor> e) {
    std::vector<std::unique_ptr<QX_FX_Constructor>> v;
    v.push_back(std::move(e));
    return v;
  };
  // Hidden is expected only when the first-drawn object is a picture distortion with a white mask
  // and the picture is stretched. A short mask, FXMode 1, clouds drawn first, or a fitted picture
  // that leaves bars all keep the picture.
  const Case cases[] = {
      {"underwater, white mask", [&] { return one(underwater(0)); }, &white, kPictureStretch, true},
      {"waves, white mask",
       [&] {
         auto e = std::make_unique<QX_WavesFX>();
         e->Amplitude.SetValue(200);
         return one(std::move(e));
       },
       &white, kPictureStretch, true},
      {"radial waves over the picture, white mask",
       [&] {
         auto e = std::make_unique<QX_RadialWaveFX>();
         e->Center.value = {70, 40, 0};
         e->Amplitude.SetValue(400);
         return one(std::move(e));
       },
       &white, kPictureStretch, true},
      {"underwater drawn first, waves over it",
       [&] {
         std::vector<std::unique_ptr<QX_FX_Constructor>> v;
         auto w = std::make_unique<QX_WavesFX>();
         w->Amplitude.SetValue(200);
         v.push_back(std::move(w));
         v.push_back(underwater(0));
         return v;
       },
       &white, kPictureStretch, true},
      {"a mask short of full blends over the picture", [&] { return one(underwater(0)); }, &nearlyWhite,
       kPictureStretch, false},
      {"over the captured scene", [&] { return one(underwater(1)); }, &white, kPictureStretch, false},
      {"clouds drawn first",
       [&] {
         std::vector<std::unique_ptr<QX_FX_Constructor>> v;
         v.push_back(underwater(0));
         auto c = std::make_unique<QX_CloudFX>();
         // Corner 0 is left at its default. Only the bottom-left and right corners are set, making
         // the clouds' quad 160 × 60.
         c->BrushQuad.corners[1].value = {0, 60, 0};
         c->BrushQuad.corners[2].value = {160, 0, 0};
         c->BrushQuad.corners[3].value = {160, 60, 0};
         v.push_back(std::move(c));
         return v;
       },
       &white, kPictureStretch, false},
      {"a picture that leaves bars", [&] { return one(underwater(0)); }, &white, kPictureFit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a fresh show for each call. It draws frame 0 first, then selects the runner's target
    // and clears it to `before` just before the frame at 0.6 s. Any pixel the slide leaves undrawn
    // would keep that clear colour.
    auto frameOver = [&](const std::vector<uint8_t>& mask, uint32_t before, bool* hidden) {
      test::EffectShow show;
      // Taller than the screen: fitted, it leaves bars at the sides.
      show.picture = test::WavyPicture(kW, kH + 40, [](uint32_t x) { return (x * 7) & 0xFF; });
      // objects() is called once per frame because the effects are moved into the show. Every
      // object gets the same mask.
      for (auto& e : c.objects()) {
        show.masks.push_back({e->MaskId, mask});
        show.objects.push_back(std::move(e));
      }
      test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, c.mode);
      EXPECT_TRUE(runner.Ok());
      if (!runner.Ok()) return gfx::Pixels{};
      runner.Frame(0.0f);
      runner.Select();
      runner.device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, before, 1.0f, 0);
      gfx::Pixels frame = runner.Frame(0.6f);
      auto& slide = *runner.Show().slides[0];
      // back() is the object drawn first, following the order noted on the Case field.
      if (hidden) *hidden = slide.scene->PictureHiddenBy(*slide.ObjectList.back());
      return frame;
    };
    // Starts at the opposite of the expected value, so the check fails if frameOver never writes
    // it.
    bool hidden = !c.hidden;
    const gfx::Pixels red = frameOver(*c.mask, 0xFFFF0000, &hidden);
    EXPECT_EQ(hidden, c.hidden);
    // Clearing to red and clearing to green must give identical bytes. In every case, the whole
    // target must be repainted.
    EXPECT_TRUE(red.rgba == frameOver(*c.mask, 0xFF00FF00, nullptr).rgba) << "nothing of the target shows";
    // When the picture is skipped, the frame must still match the nearly-white render, which keeps
    // the blended pass with the picture under it.
    if (c.hidden) EXPECT_LE(LargestDifference(red, frameOver(nearlyWhite, 0xFF00FF00, nullptr)), 1);
  }
}

}  // namespace
}  // namespace gk
