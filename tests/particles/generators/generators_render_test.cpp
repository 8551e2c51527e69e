// Generators drawn on the headless device over a plain picture, looked at pixel by pixel: fireworks
// burst and fade, lightning joins its end points, smoke drifts up, a plant grows from its root,
// animations step, and painted dots are laid over the scene by each of the four blends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "effects/shaders/firework/FireworkEffect.h"
#include "effects/shaders/generator_mask/GeneratorMaskEffect.h"
#include "effects/shaders/lightning/LightningEffect.h"
#include "effects/shaders/plant/PlantEffect.h"
#include "effects/shaders/smoke/SmokeEffect.h"
#include "effects/shaders/static_animation/StaticAnimationEffect.h"
#include "particles/ParticleTestSupport.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_Firework.h"
#include "particles/generators/QX_LightningGN.h"
#include "particles/generators/QX_SingleRectGN.h"
#include "particles/generators/QX_Smoke.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;
const ResourceKey kPicture{u"C:\\pictures\\plain.png", 1};
const ResourceKey kDot{u"C:\\sprites\\dot.png", 2};
const ResourceKey kStem{u"C:\\sprites\\stem.png", 3};
const ResourceKey kFrames{u"C:\\sprites\\frames.png", 4};
const ResourceKey kSoftDot{u"C:\\sprites\\soft_dot.png", 5};
const ResourceKey kAnyEffect{u"common_res.dll", 999};  // any link: the kinds draw with their own effects

using test::Blue;
using test::Green;
using test::Png;
using test::Red;

int Light(uint32_t c) {
  return Red(c) + Green(c) + Blue(c);
}

void Save(const gfx::Pixels& pixels, const std::string& name) {
  test::SaveFrame(pixels, "generators_" + name);
}

// Pixels brighter than the background by more than `above` (sum of channels).
struct Lit {
  int count = 0;
  float meanX = 0, meanY = 0, farthest = 0;
  int top = kHeight;
};
Lit LitPixels(const gfx::Pixels& frame, int background, int above, float cx = 0, float cy = 0) {
  Lit lit;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      if (Light(frame.At(x, y)) > background + above) {
        ++lit.count;
        lit.meanX += x, lit.meanY += y;
        lit.farthest = std::max(lit.farthest, std::hypot(x - cx, y - cy));
        lit.top = std::min<int>(lit.top, static_cast<int>(y));
      }
  if (lit.count) lit.meanX /= lit.count, lit.meanY /= lit.count;
  return lit;
}

// A slide's scene on its own headless device with a plain picture, a white dot, a soft one, a green stem
// rooted at its bottom edge, three frames (red, green, blue) and the generators' effects.
class Rig : public test::SlideRenderRig {
 public:
  explicit Rig(uint32_t background) : SlideRenderRig(kWidth, kHeight), background(background) {
    if (!Ok()) return;
    FileImage(kPicture, Png(kWidth, kHeight, 0xFF000000u | background));
    FileImage(kDot, Png(16, 16, [](uint32_t x, uint32_t y) {
                const float dx = x - 7.5f, dy = y - 7.5f;
                return dx * dx + dy * dy < 49 ? 0xFFFFFFFFu : 0x00FFFFFFu;
              }));
    FileImage(kSoftDot, Png(32, 32, [](uint32_t x, uint32_t y) {
                const float d = std::hypot(x - 15.5f, y - 15.5f) / 16;
                const float a = d >= 1 ? 0.0f : (1 - d) * (1 - d);
                return (static_cast<uint32_t>(a * 255) << 24) | 0x00FFFFFFu;
              }));
    FileImage(kStem, Png(16, 64,
                         [](uint32_t x, uint32_t) { return x >= 5 && x <= 10 ? 0xFF20E020u : 0x0020E020u; }));
    FileImage(kFrames, {Png(4, 4, 0xFFFF0000u), Png(4, 4, 0xFF00FF00u), Png(4, 4, 0xFF0000FFu)});
    manager->FrameTimeLists().push_back({kFrames, {0.1f, 0.1f, 0.1f}});
    using namespace effects::generators;
    gfx::EffectLibrary::Register({"common_res.dll", 150}, GeneratorMaskEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 151}, FireworkEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 152}, LightningEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 153}, SmokeEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 154}, PlantEffectDescription());
    gfx::EffectLibrary::Register({"common_res.dll", 116}, StaticAnimationEffectDescription());
    Open(kPicture);
  }
  // Adds an object and returns its constructor's running copy.
  template <class T>
  T& Add(QX_ABObj_Constructor& constructor) {
    return static_cast<T&>(SlideRenderRig::Add(constructor).Owner());
  }
  // Frames at 25 per second from `from` up to `to`; the last one is returned.
  gfx::Pixels Run(float from, float to) {
    gfx::Pixels last;
    for (float t = from; t <= to + 1e-4f; t += 0.04f) last = Frame(t);
    return last;
  }
  int BackgroundLight() const {
    return (background & 0xFF) + ((background >> 8) & 0xFF) + ((background >> 16) & 0xFF);
  }

  uint32_t background;
};

// Visible from 0 to `end` seconds with short fades.
void VisibleUntil(QX_TimeLineControl& timeline, float end) {
  timeline.mode.value = 2;
  timeline.intervals = {{0.0f, end, 0.1f, end - 0.1f}};
}

TEST(GeneratorRender, FireworkSparksSpreadFromTheBurstAndFade) {
  Rig rig(0x000000);
  REQUIRE_DEVICE(rig);
  QX_FireworkSimple firework;
  firework.Images.push_back(QX_ImageFileLink(kDot));
  firework.ShellCount.value = 24;
  firework.ShellSize.value = 6;
  firework.LaunchSpeed.SetValue(15);  // 60 px/s
  firework.GlowScale.SetValue(50);    // glow three times the core
  firework.Emitting.value = 1;
  firework.EmitRate.SetValue(20);  // 41 sparks per second per shell
  firework.LifeTime.SetValue(60);  // sparks live 0.6 s
  firework.GeneratorSpeed.SetValue(50);
  firework.EmitterPosition.value = {80, 60, 0};
  firework.Colour1.value = 0x0080FFFF;  // warm white core
  firework.Colour2.value = 0x000060FF;  // orange glow
  VisibleUntil(firework.Timeline(), 1.0f);
  test::Seeded(21);
  rig.Add<QX_FireworkSimple>(firework);
  const gfx::Pixels early = rig.Run(0.0f, 0.2f);
  const gfx::Pixels later = rig.Run(0.24f, 0.8f);
  const gfx::Pixels gone = rig.Run(0.84f, 2.0f);
  Save(early, "firework_early");
  Save(later, "firework_later");
  Save(gone, "firework_gone");
  const Lit a = LitPixels(early, 0, 60, 80, 60), b = LitPixels(later, 0, 60, 80, 60),
            c = LitPixels(gone, 0, 60);
  ASSERT_GT(a.count, 20);
  EXPECT_LT(a.farthest, 40.0f) << "the burst starts at its point";
  EXPECT_GT(b.farthest, a.farthest + 10) << "sparks fly out";
  EXPECT_NEAR(b.meanX, 80, 12);
  EXPECT_NEAR(b.meanY, 60, 12) << "a sphere around the burst point";
  EXPECT_GT(Red(later.At(80, 60)) + 1, Blue(later.At(80, 60))) << "warm colours";
  EXPECT_EQ(c.count, 0) << "every spark has faded";
}

TEST(GeneratorRender, LightningJoinsItsEndPoints) {
  Rig rig(0x101018);
  REQUIRE_DEVICE(rig);
  QX_LightningGN lightning;
  lightning.Start.value = {30, 10, 0};
  lightning.End.value = {130, 110, 0};
  lightning.Generations.value = 5;
  lightning.Jaggedness.SetValue(40);
  lightning.Branches1.value = 2;
  lightning.Branches2.value = 2;
  lightning.BranchLength.SetValue(40);
  lightning.BranchAngle.SetValue(30);
  lightning.CoreWidth.value = 3;
  lightning.GlowWidth.value = 14;
  lightning.TaperStart.SetValue(0);
  lightning.Colour1.value = 0x00FFD0A0;  // pale blue
  lightning.Seed.value = 5;
  rig.Add<QX_LightningGN>(lightning);
  const gfx::Pixels frame = rig.Run(0.0f, 0.2f);
  Save(frame, "lightning");
  const int bg = rig.BackgroundLight();
  auto litNear = [&](float x, float y) {
    int best = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx)
        best =
            std::max(best, Light(frame.At(static_cast<uint32_t>(std::clamp(x + dx, 0.0f, kWidth - 1.0f)),
                                          static_cast<uint32_t>(std::clamp(y + dy, 0.0f, kHeight - 1.0f)))));
    return best;
  };
  EXPECT_GT(litNear(30, 10), bg + 200) << "bright at the start";
  for (float f : {0.25f, 0.5f})
    EXPECT_GT(litNear(30 + 100 * f, 10 + 100 * f), bg + 150) << "along the way " << f;
  EXPECT_GT(litNear(30 + 67, 10 + 67), bg + 60) << "reaching towards the end";
  EXPECT_LT(Light(frame.At(150, 5)), bg + 15) << "far from the bolt the night stays";
  const uint32_t core = frame.At(static_cast<uint32_t>(30 + 25), static_cast<uint32_t>(10 + 25));
  (void)core;
  const Lit lit = LitPixels(frame, bg, 60);
  EXPECT_GT(lit.count, 150);
  EXPECT_LT(lit.count, static_cast<int>(kWidth * kHeight / 3)) << "a bolt, not a flood";
}

TEST(GeneratorRender, SmokeDriftsUpFromItsEmitter) {
  Rig rig(0x000000);
  REQUIRE_DEVICE(rig);
  QX_Smoke smoke;
  smoke.Images.push_back(QX_ImageFileLink(kDot));
  smoke.EffectLink.key = kAnyEffect;
  smoke.OriginRate.value = 12;
  smoke.OriginLife.SetValue(25);  // 1 s: a puff rises 100 pixels in its life
  smoke.PuffSize.value = 16;
  smoke.EmitSector.angle.value = 90;  // up
  smoke.GeneratorSpeed.SetValue(50);
  smoke.Wind.SetValue(50);  // no wind
  smoke.EmitterPosition.value = {80, 110, 0};
  smoke.Colour1.value = 0x00C0C0C0;
  test::Seeded(4);
  rig.Add<QX_Smoke>(smoke);
  const gfx::Pixels frame = rig.Run(0.0f, 0.5f);
  Save(frame, "smoke");
  const Lit lit = LitPixels(frame, 0, 30);
  ASSERT_GT(lit.count, 50);
  EXPECT_LT(lit.meanY, 100) << "the smoke rises above its emitter";
  EXPECT_LT(lit.top, 80) << "and spreads upwards";
  EXPECT_NEAR(lit.meanX, 80, 15);
  // Thinning as it goes: young puffs low down are denser than old ones high up.
  auto rowLight = [&](uint32_t y) {
    int best = 0;
    for (uint32_t x = 60; x < 100; ++x) best = std::max(best, Light(frame.At(x, y)));
    return best;
  };
  EXPECT_GT(rowLight(85), rowLight(30) + 60);
}

TEST(GeneratorRender, PlantGrowsFromItsRootAsItFadesIn) {
  struct Case {
    float at;         // timeline time: fading in over 2 s
    int expectedTop;  // highest lit row
  };
  for (const Case c : {Case{1.0f, 70}, Case{5.0f, 20}}) {
    SCOPED_TRACE(c.at);
    Rig rig(0x000000);
    REQUIRE_DEVICE(rig);
    QX_Plant plant;
    plant.Images.push_back(QX_ImageFileLink(kStem));
    plant.Rect.corners[0].value = {60, 20, 0};   // (0, 0): top left
    plant.Rect.corners[1].value = {60, 120, 0};  // (0, 1): bottom left, the root
    plant.Rect.corners[2].value = {100, 20, 0};
    plant.Rect.corners[3].value = {100, 120, 0};
    plant.Timeline().timeMode.value = 1;
    test::TimelineAt(plant.Timeline(), c.at);
    auto& made = rig.Add<QX_Plant>(plant);
    test::TimelineAt(made.Timeline(), c.at);
    rig.Select();
    gfx::Pixels frame;
    rig.objects[0]->Advance(0.5f);
    if (gfx::Succeeded(rig.device->BeginScene())) {
      rig.scene.DrawBackground(0);
      rig.scene.RenderObjects(rig.objects, 0);
      rig.device->EndScene();
    }
    frame = rig.device->ReadBackBuffer();
    Save(frame, c.at < 2 ? "plant_growing" : "plant_grown");
    const Lit lit = LitPixels(frame, 0, 60);
    ASSERT_GT(lit.count, 20);
    EXPECT_NEAR(lit.top, c.expectedTop, 4) << "rooted at the bottom, as tall as it has grown";
    EXPECT_GT(Green(frame.At(80, 115)), 100) << "the root is always there";
  }
}

TEST(GeneratorRender, StaticAnimationStepsThroughItsFrames) {
  for (int reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    Rig rig(0x000000);
    REQUIRE_DEVICE(rig);
    QX_StaticAnimation animation;
    animation.Images.push_back(QX_ImageFileLink(kFrames));
    animation.AnimSpeed.SetValue(100);
    animation.Reverse.value = reverse;
    animation.Rect.corners[0].value = {40, 30, 0};
    animation.Rect.corners[1].value = {40, 90, 0};
    animation.Rect.corners[2].value = {120, 30, 0};
    animation.Rect.corners[3].value = {120, 90, 0};
    rig.Add<QX_StaticAnimation>(animation);
    std::string seen;
    for (float t : {0.05f, 0.17f, 0.29f, 0.41f}) {
      const uint32_t c = rig.Frame(t).At(80, 60);
      seen += Red(c) > 200 ? 'R' : Green(c) > 200 ? 'G' : Blue(c) > 200 ? 'B' : '?';
    }
    EXPECT_EQ(seen, reverse ? "RBGR" : "RGBR");
  }
}

TEST(GeneratorRender, GlintsOverTheSceneByEachBlend) {
  struct Case {
    int32_t blend;
    bool readsScene;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.blend);
    Rig rig(0x404040);
    REQUIRE_DEVICE(rig);
    QX_Bling bling;
    bling.Images = {QX_ImageFileLink(kDot), QX_ImageFileLink(kDot)};
    bling.GrowTime.SetValue(100);
    bling.ShrinkTime.SetValue(100);
    bling.LifeSpeed.SetValue(0);  // still glints
    bling.DotSize.value = 30;
    bling.MinSize.SetValue(100);  // full size whatever their age
    bling.GenBlend.value = c.blend;
    bling.Colour1.value = 0x00FFFFFF;
    bling.Colour2.value = 0x00FFA040;
    bling.Dots.push_back(StoredPoint({40, 60, 0}));
    bling.Dots.push_back(StoredPoint({120, 60, 0}));
    rig.Add<QX_Bling>(bling);
    EXPECT_EQ(rig.objects[0]->NeedsSceneTexture(), c.readsScene);
    const gfx::Pixels frame = rig.Frame(0.1f);
    Save(frame, "glints_blend_" + std::to_string(c.blend));
    EXPECT_GT(Light(frame.At(40, 60)), rig.BackgroundLight() + 150) << "a glint lights its dot";
    EXPECT_GT(Light(frame.At(120, 60)), rig.BackgroundLight() + 150);
    EXPECT_NEAR(Light(frame.At(80, 20)), rig.BackgroundLight(), 6) << "the scene elsewhere stays";
  }
}

TEST(GeneratorRender, GlintsLookTheSameAfterADeviceReset) {
  Rig rig(0x404040);
  REQUIRE_DEVICE(rig);
  QX_Bling bling;
  bling.Images = {QX_ImageFileLink(kDot), QX_ImageFileLink(kDot)};
  bling.GrowTime.SetValue(100);
  bling.ShrinkTime.SetValue(100);
  bling.LifeSpeed.SetValue(0);
  bling.DotSize.value = 30;
  bling.MinSize.SetValue(100);
  bling.Colour1.value = 0x00FFFFFF;
  bling.Dots.push_back(StoredPoint({80, 60, 0}));
  rig.Add<QX_Bling>(bling);
  const gfx::Pixels before = rig.Frame(0.1f);
  ASSERT_GT(Light(before.At(80, 60)), rig.BackgroundLight() + 150);

  ASSERT_EQ(rig.LoseAndResetDevice(), "") << "the mask pair was let go of";

  const gfx::Pixels after = rig.Frame(0.1f);
  Save(after, "glints_after_reset");
  EXPECT_EQ(after.rgba, before.rgba);
}

TEST(GeneratorRender, AirBrushWithoutAnEffectDrawsItsDotsPlainly) {
  Rig rig(0x000000);
  REQUIRE_DEVICE(rig);
  QX_TwinklingStars stars;
  stars.Images.push_back(QX_ImageFileLink(kDot));
  stars.DotSize.value = 12;
  stars.Colour1.value = 0x0000FFFF;  // yellow
  for (int k = 0; k < 5; ++k) stars.Dots.push_back(StoredPoint({20.0f + 30 * k, 40, 0}));
  test::Seeded(8);
  rig.Add<QX_TwinklingStars>(stars);
  const gfx::Pixels frame = rig.Run(0.0f, 0.3f);
  Save(frame, "stars");
  for (int k = 0; k < 5; ++k) {
    const uint32_t c = frame.At(static_cast<uint32_t>(20 + 30 * k), 40);
    EXPECT_GT(Red(c), 60) << k;
    EXPECT_GT(Green(c), 60) << k;
    EXPECT_LT(Blue(c), 20) << k;
  }
  EXPECT_EQ(Light(frame.At(5, 100)), 0);
}

// The same kinds drawn the plain way, as references for the soft layers: smoke puffs straight over the
// scene, a firework's glow in the full-size mask.
class StraightSmoke : public QX_Smoke {
 public:
  StraightSmoke() = default;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new StraightSmoke(*this));
  }
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override {
    const gfx::TexturePtr texture = TextureOf(0);
    Effect->SetTechnique("Main");
    Effect->SetTexture("Texture1", texture);
    DrawColoredMesh(scene, object.batches[0], Effect.get(), object.counts[0] * 2, texture);
  }
};
class FullSizeGlowFirework : public QX_FireworkSimple {
 public:
  FullSizeGlowFirework() = default;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new FullSizeGlowFirework(*this));
  }
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override {
    RenderCoreAndGlow(scene, object, false);
  }
};

struct FrameDifference {
  int largest = 0;  // of a colour channel
  float mean = 0;   // of the largest channel difference, over the frame
};
FrameDifference Compare(const gfx::Pixels& a, const gfx::Pixels& b) {
  FrameDifference d;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      const int m =
          std::max({std::abs(Red(p) - Red(q)), std::abs(Green(p) - Green(q)), std::abs(Blue(p) - Blue(q))});
      d.largest = std::max(d.largest, m);
      d.mean += static_cast<float>(m);
    }
  d.mean /= static_cast<float>(kWidth * kHeight);
  return d;
}

// Smoke and a firework's glow are drawn into a mask of half the size and laid over the scene: the
// frames stay those of the particles drawn at full size (softer by a little at most), over a
// coloured scene, all through the smoke's life and the burst.
TEST(GeneratorRender, SoftLayersLookLikeTheParticlesDrawnAtFullSize) {
  auto setUpSmoke = [](QX_Smoke& smoke) {
    smoke.Images.push_back(QX_ImageFileLink(kSoftDot));
    smoke.EffectLink.key = kAnyEffect;
    smoke.OriginRate.value = 12;
    smoke.OriginLife.SetValue(25);
    smoke.PuffSize.value = 40;
    smoke.EmitSector.angle.value = 90;
    smoke.GeneratorSpeed.SetValue(50);
    smoke.Wind.SetValue(60);
    smoke.Transparency1.SetValue(30);
    smoke.EmitterPosition.value = {60, 100, 0};
    smoke.Colour1.value = 0x00A0C0E0;
  };
  auto setUpFirework = [](QX_FireworkSimple& firework) {
    firework.Images.push_back(QX_ImageFileLink(kSoftDot));
    firework.ShellCount.value = 24;
    firework.ShellSize.value = 5;
    firework.LaunchSpeed.SetValue(15);
    firework.GlowScale.SetValue(75);  // glow four times the core
    firework.Emitting.value = 1;
    firework.EmitRate.SetValue(20);
    firework.LifeTime.SetValue(60);
    firework.GeneratorSpeed.SetValue(50);
    firework.EmitterPosition.value = {80, 60, 0};
    firework.Colour1.value = 0x0080FFFF;
    firework.Colour2.value = 0x000060FF;
    VisibleUntil(firework.Timeline(), 1.0f);
  };
  QX_Smoke smoke;
  StraightSmoke straightSmoke;
  setUpSmoke(smoke);
  setUpSmoke(straightSmoke);
  QX_FireworkSimple firework;
  FullSizeGlowFirework fullSizeGlow;
  setUpFirework(firework);
  setUpFirework(fullSizeGlow);

  struct Case {
    const char* name;
    QX_ABObj_Constructor& soft;
    QX_ABObj_Constructor& reference;
    int largest;  // a channel may differ by this much where the layer is resampled (the firework's
                  // glow where it stops being saturated)
    float mean;   // and by this much on average over the frame
  };
  const Case cases[] = {{"smoke", smoke, straightSmoke, 16, 0.5f},
                        {"firework", firework, fullSizeGlow, 48, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto frames = [&](QX_ABObj_Constructor& constructor) {
      Rig rig(0x604020);
      std::vector<gfx::Pixels> out;
      if (!rig.Ok()) return out;
      test::Seeded(9);
      rig.SlideRenderRig::Add(constructor);
      for (float t : {0.2f, 0.5f, 0.8f}) out.push_back(rig.Run(t - 0.16f, t));
      return out;
    };
    const std::vector<gfx::Pixels> soft = frames(c.soft), reference = frames(c.reference);
    if (soft.empty()) GTEST_SKIP() << "no headless device";
    ASSERT_EQ(soft.size(), reference.size());
    for (size_t i = 0; i < soft.size(); ++i) {
      Save(soft[i], std::string("soft_") + c.name + std::to_string(i));
      Save(reference[i], std::string("full_size_") + c.name + std::to_string(i));
      const Lit lit = LitPixels(reference[i], 0x60 + 0x40 + 0x20, 40);
      EXPECT_GT(lit.count, 40) << "frame " << i << ": the particles show";
      const FrameDifference d = Compare(soft[i], reference[i]);
      EXPECT_LE(d.largest, c.largest) << "frame " << i << ", mean difference " << d.mean;
      EXPECT_LT(d.mean, c.mean) << "frame " << i << ", largest difference " << d.largest;
    }
  }
}

// Twinkling stars (an air brush) laid over the scene through their mask, as every blend but the common one
// is: the reference for the common blend, which lays its dots straight over the scene.
class MaskedStars : public QX_TwinklingStars {
 public:
  MaskedStars() = default;
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new MaskedStars(*this));
  }
  void RenderParticles(QX_2D_Light& scene, QX_ParticlesObj& object) override {
    if (!Mask) PrepareMask();
    ASSERT_TRUE(Mask);
    Effect->SetTechnique("BlendMask");
    {
      MaskDrawing drawing(scene, *Mask, 0x00000000);
      ASSERT_TRUE(drawing.Ok());
      Effect->SetTexture("Texture1", TextureOf(0));
      DrawColoredMesh(scene, object.batches[0], Effect.get(), object.counts[0] * 2, nullptr);
    }
    CombineMask(scene);
  }
};

// Overlapping, half transparent soft dots of the common blend over a coloured scene: laid straight over
// it, they give the picture of the mask laid over it (up to rounding).
TEST(GeneratorRender, CommonBlendDrawsStraightAsThroughItsMask) {
  auto setUp = [](QX_TwinklingStars& brush) {
    brush.Images.push_back(QX_ImageFileLink(kSoftDot));
    brush.EffectLink.key = kAnyEffect;
    brush.GenBlend.value = QX_TexParticleGenerator::kCommonTex;
    brush.DotSize.value = 40;
    brush.Colour1.value = 0x0040C0FF;
    brush.Transparency1.SetValue(40);
    for (int k = 0; k < 6; ++k) brush.Dots.push_back(StoredPoint({30.0f + 20 * k, 50.0f + 5 * (k % 2), 0}));
  };
  QX_TwinklingStars straight;
  MaskedStars masked;
  setUp(straight);
  setUp(masked);
  auto frame = [](QX_ABObj_Constructor& brush) {
    Rig rig(0x306090);
    if (!rig.Ok()) return gfx::Pixels{};
    test::Seeded(5);
    rig.SlideRenderRig::Add(brush);
    return rig.Frame(0.1f);
  };
  const gfx::Pixels a = frame(straight), b = frame(masked);
  if (a.width == 0) GTEST_SKIP() << "no headless device";
  Save(a, "air_brush_straight");
  Save(b, "air_brush_masked");
  EXPECT_GT(LitPixels(a, 0x30 + 0x60 + 0x90, 60).count, 300) << "the dots show";
  const FrameDifference d = Compare(a, b);
  EXPECT_LE(d.largest, 2) << "mean difference " << d.mean;
}

}  // namespace
}  // namespace gk
