// Particle systems drawn on the headless device over a plain picture, looked at pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "document/QX_DocResManager.h"
#include "effects/shaders/glow/GlowEffect.h"
#include "params/QX_ABObj.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_GlowEffectCtrl.h"
#include "particles/QX_SpriteArrayObj.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace gk {
namespace {

constexpr uint32_t kWidth = 128, kHeight = 96;
const ResourceKey kPicture{u"C:\\pictures\\plain.png", 1};
const ResourceKey kWhiteSprite{u"C:\\sprites\\white.png", 2};
const ResourceKey kSoftSprite{u"C:\\sprites\\soft.png", 3};
const ResourceKey kCoreSprite{u"C:\\sprites\\core.png", 4};
const ResourceKey kGlowEffect{u"common_res.dll", 97};

using test::Blue;
using test::Green;
using test::Png;
using test::Red;

void Save(const gfx::Pixels& pixels, const std::string& name) {
  test::SaveFrame(pixels, name);
}

// A slide's scene on its own headless device: a plain picture of the frame's size, two sprite images
// (opaque white, a soft round one and a small hard disc) and the glow effect, drawn as the slide draws its
// objects.
class RenderRig : public test::SlideRenderRig {
 public:
  explicit RenderRig(uint32_t background) : SlideRenderRig(kWidth, kHeight) {
    if (!Ok()) return;
    FileImage(kPicture, Png(kWidth, kHeight, 0xFF000000u | background));
    FileImage(kWhiteSprite, Png(8, 8, 0xFFFFFFFFu));
    FileImage(kSoftSprite, Png(16, 16, [](uint32_t x, uint32_t y) {
                const float dx = x - 7.5f, dy = y - 7.5f;
                const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 64.0f);
                return (static_cast<uint32_t>(a * 255) << 24) | 0xFFFFFFu;
              }));
    FileImage(kCoreSprite, Png(16, 16, [](uint32_t x, uint32_t y) {
                const float dx = x - 7.5f, dy = y - 7.5f;
                return dx * dx + dy * dy < 9.0f ? 0xFFFFFFFFu : 0x00FFFFFFu;
              }));
    ResourceRecord effect;
    effect.id = 97;
    effect.module = u"common_res.dll";
    effect.data = {0x01, 0x09, 0xFF, 0xFE};
    manager->OtherData().push_back({kGlowEffect, {effect}});
    gfx::EffectLibrary::Register({"common_res.dll", 97}, effects::glow::GlowEffectDescription());
    Open(kPicture);
  }
};

// Still fish (speeds 0) of one colour, placed in a rectangle given as fractions of the picture.
void StillSprites(QX_FishConstructor& fish, uint32_t count, uint32_t size, float l, float r, float t,
                  float b) {
  fish.speedX = fish.speedY = 0;
  fish.count.value = count;
  fish.sizeScale.value = size;
  fish.texture.key = kWhiteSprite;
  fish.relLeft = l, fish.relRight = r, fish.relTop = t, fish.relBottom = b;
}

TEST(ParticleRender, SpritesLandInsideTheirRectangle) {
  RenderRig rig(0x202060);
  REQUIRE_DEVICE(rig);
  QX_FishConstructor fish;
  StillSprites(fish, 5, 10, 0.25f, 0.5f, 0.5f, 0.75f);  // x 32..64, y 48..72
  fish.colour.value = 0x000000FF;                       // red, as a document stores it
  test::Seeded(11);
  auto& object = static_cast<QX_SpriteArrayObj&>(rig.Add(fish));
  const gfx::Pixels frame = rig.Frame(0.1f);
  Save(frame, "sprites_in_rectangle");

  int red = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = frame.At(x, y);
      const bool inside = x >= 32 - 5 && x <= 64 + 5 && y >= 48 - 5 && y <= 72 + 5;
      if (Red(c) > 200 && Blue(c) < 30) {
        ++red;
        EXPECT_TRUE(inside) << "sprite pixel at " << x << ", " << y;
      } else if (!inside) {
        ASSERT_NEAR(Blue(c), 0x60, 3) << x << ", " << y;
      }
    }
  EXPECT_GT(red, 100);
  for (const SpriteParticle& p : object.Geometry().Particles()) {
    const uint32_t c = frame.At(static_cast<uint32_t>(p.position.x), static_cast<uint32_t>(p.position.y));
    EXPECT_GT(Red(c), 200) << "a sprite is drawn at its centre " << p.position.x << ", " << p.position.y;
  }
}

TEST(ParticleRender, AdditiveAndNormalBlendingDiffer) {
  struct Case {
    int32_t blendMode;
    int expected;  // grey 128 over grey 64
  };
  const Case cases[] = {{0, 128}, {1, 192}};
  for (const Case& c : cases) {
    RenderRig rig(0x404040);
    REQUIRE_DEVICE(rig);
    QX_FishConstructor fish;
    StillSprites(fish, 1, 20, 0.5f, 0.5f, 0.5f, 0.5f);  // one sprite at the centre
    fish.colour.value = 0x00808080;
    fish.blendMode.value = c.blendMode;
    rig.Add(fish);
    const gfx::Pixels frame = rig.Frame(0.1f);
    Save(frame, "blend_mode_" + std::to_string(c.blendMode));
    const uint32_t centre = frame.At(64, 48);
    EXPECT_NEAR(Green(centre), c.expected, 3) << "blend mode " << c.blendMode;
    EXPECT_NEAR(Green(frame.At(10, 10)), 0x40, 2) << "background untouched";
  }
}

TEST(ParticleRender, GhostFadesInWithItsTimeline) {
  RenderRig rig(0x000000);
  REQUIRE_DEVICE(rig);
  QX_GhostConstructor ghost;
  StillSprites(ghost, 1, 20, 0.5f, 0.5f, 0.5f, 0.5f);
  ghost.transparency.SetValue(0);
  QX_TimeLineControl& timeline = ghost.Timeline();
  timeline.mode.value = 1;
  timeline.hiddenDuration.min.value = timeline.hiddenDuration.max.value = 0;
  timeline.shownDuration.min.value = timeline.shownDuration.max.value = 1000;
  timeline.fadeInTime.SetValue(100);  // one second
  auto& object = static_cast<QX_SpriteArrayObj&>(rig.Add(ghost));
  int last = -1;
  for (float t : {0.2f, 0.4f, 0.6f, 0.8f, 1.2f}) {
    const gfx::Pixels frame = rig.Frame(t);
    if (t == 0.4f) Save(frame, "ghost_fading_in");
    if (t == 1.2f) Save(frame, "ghost_shown");
    // The ghost keeps moving to new places while hidden; once shown it stays (speed 0).
    const SpriteParticle& p = object.Geometry().Particles()[0];
    const int level =
        Green(frame.At(static_cast<uint32_t>(p.position.x), static_cast<uint32_t>(p.position.y)));
    const float f = object.System().Timeline().OpacityFactor();
    EXPECT_NEAR(level, 255.0f * f * f, 4) << "at " << t << " the ghost is drawn with Opacity × f × f";
    EXPECT_GE(level, last);
    last = level;
  }
  EXPECT_GT(last, 250);
}

TEST(ParticleRender, OverlayDrawsItsTextureOverTheSprites) {
  RenderRig rig(0x000000);
  REQUIRE_DEVICE(rig);
  QX_FishConstructor fish;
  StillSprites(fish, 1, 40, 0.5f, 0.5f, 0.5f, 0.5f);
  fish.colour.value = 0x000000FF;        // red sprites
  fish.secondTexture.key = kCoreSprite;  // a white disc drawn over them in its own colour
  rig.Add(fish);
  const gfx::Pixels frame = rig.Frame(0.1f);
  Save(frame, "overlay");
  const uint32_t centre = frame.At(64, 48), edge = frame.At(64 + 15, 48);
  EXPECT_GT(Green(centre), 200) << "the overlay's own colour (white), not the sprite colour";
  EXPECT_GT(Red(edge), 200);
  EXPECT_LT(Green(edge), 30) << "outside the disc the red sprite shows";
}

TEST(ParticleRender, MissingImageDrawsNothing) {
  RenderRig rig(0x306030);
  REQUIRE_DEVICE(rig);
  QX_FogConstructor fog;
  fog.count.value = 50;
  fog.sizeScale.value = 30;
  fog.texture.key = {u"C:\\missing.png", 9};
  fog.secondTexture.key = {u"C:\\missing too.png", 9};
  rig.Add(fog);
  const gfx::Pixels frame = rig.Frame(0.5f);
  for (uint32_t y = 0; y < kHeight; y += 7)
    for (uint32_t x = 0; x < kWidth; x += 7) ASSERT_NEAR(Green(frame.At(x, y)), 0x60, 2) << x << ", " << y;
}

TEST(ParticleRender, FogOfSoftSpritesDrifts) {
  RenderRig rig(0x102030);
  REQUIRE_DEVICE(rig);
  QX_FogConstructor fog;
  fog.count.value = 40;
  fog.sizeScale.value = 40;
  fog.texture.key = kSoftSprite;
  test::Seeded(1);
  rig.Add(fog);
  const gfx::Pixels first = rig.Frame(0.5f);
  gfx::Pixels later;
  for (float t = 0.6f; t < 3.0f; t += 0.1f) later = rig.Frame(t);
  Save(later, "fog");
  int brighter = 0, changed = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      brighter += Red(later.At(x, y)) > 0x10 + 20 ? 1 : 0;
      changed += first.At(x, y) != later.At(x, y) ? 1 : 0;
    }
  EXPECT_GT(brighter, 500) << "the fog lightens the picture";
  EXPECT_GT(changed, 500) << "and moves";
}

// A glowing kind with still sprites.
class StillGlow : public QX_GlowEffectCtrl {
 public:
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override {
    return std::unique_ptr<QX_ABObj_Constructor>(new StillGlow(*this));
  }
  const char16_t* ClassName() const override { return u"StillGlow"; }
  void TransferBody(FieldIO& io, uint32_t) override { TransferGlowRecord(io); }
  void InitParticle(SpriteParticle& p) override {
    p.position = RandomPointInBounds();
    SetParticleColour(p);
  }
};

TEST(ParticleRender, GlowLightsTheSceneAroundItsSprites) {
  struct Case {
    int32_t blendMode;
    const char* name;
  };
  for (const Case& c : {Case{1, "glow_screen"}, Case{0, "glow_normal"}}) {
    RenderRig rig(0x303030);
    REQUIRE_DEVICE(rig);
    StillGlow glow;
    glow.effectLink.key = kGlowEffect;
    glow.count.value = 1;
    glow.sizeScale.value = 40;
    glow.texture.key = kCoreSprite;        // a small disc
    glow.secondTexture.key = kSoftSprite;  // glowing softly around it
    glow.glowColour.value = 0x000000FF;    // red
    glow.colour.value = 0x00FF0000;        // blue sprite
    glow.blendMode.value = c.blendMode;
    glow.relLeft = glow.relRight = 0.5f;
    glow.relTop = glow.relBottom = 0.5f;
    rig.Add(glow);
    const gfx::Pixels frame = rig.Frame(0.1f);
    Save(frame, c.name);
    const uint32_t centre = frame.At(64, 48);
    EXPECT_GT(Blue(centre), 200) << c.name << ": the sprite itself on top";
    EXPECT_LT(Red(centre), 60);
    const uint32_t halo = frame.At(64 + 10, 48);  // outside the disc, inside the glow
    EXPECT_GT(Red(halo), 0x30 + 20) << c.name << ": a red glow around it";
    if (c.blendMode == 1)
      EXPECT_GE(Green(halo), 0x30 - 2) << "screen blending never darkens the scene";
    else
      EXPECT_LT(Green(halo), 0x30 - 8) << "normal blending paints the glow colour over the scene";
    EXPECT_NEAR(Red(frame.At(5, 5)), 0x30, 2) << c.name << ": far away the scene is as it was";
  }
}

TEST(ParticleRender, GlowBlendedOverTheSceneMatchesTheGlowThatReadsTheScene) {
  // Our glow effect blends the glow over the target where the glow is (the scene needs no capture); an
  // effect without those techniques reads the scene and draws all of it again. Both give the same frame
  // to within the rounding of the device's blending, also for sprites at the picture's edges, whose glow
  // the rectangle of the pass must not cut.
  const gfx::EffectKey key{"common_res.dll", 97};
  gfx::EffectDescription readsScene = effects::glow::GlowEffectDescription();
  std::erase_if(readsScene.techniques, [](const auto& t) { return t.name.rfind("Over_", 0) == 0; });
  struct Case {
    int32_t blendMode;
    float left, right, top, bottom;
    uint32_t count;
    const char* name;
  };
  for (const Case& c : {Case{1, 0.5f, 0.5f, 0.5f, 0.5f, 1, "screen_middle"},
                        Case{0, 0.5f, 0.5f, 0.5f, 0.5f, 1, "normal_middle"},
                        Case{0, 0.0f, 1.0f, 0.0f, 1.0f, 6, "normal_edges"},
                        Case{1, 0.9f, 1.0f, 0.0f, 0.1f, 2, "screen_corner"}}) {
    gfx::Pixels frames[2];
    bool needsScene[2] = {};
    for (int run = 0; run < 2; ++run) {
      RenderRig rig(0x405070);
      REQUIRE_DEVICE(rig);
      if (run == 1) gfx::EffectLibrary::Register(key, readsScene);
      StillGlow glow;
      glow.effectLink.key = kGlowEffect;
      glow.count.value = c.count;
      glow.sizeScale.value = 40;
      glow.texture.key = kCoreSprite;
      glow.secondTexture.key = kSoftSprite;
      glow.glowColour.value = 0x0000C0FF;
      glow.colour.value = 0x00FF0000;
      glow.blendMode.value = c.blendMode;
      glow.relLeft = c.left, glow.relRight = c.right;
      glow.relTop = c.top, glow.relBottom = c.bottom;
      test::Seeded(5);
      needsScene[run] = rig.Add(glow).NeedsSceneTexture();
      frames[run] = rig.Frame(0.1f);
      gfx::EffectLibrary::Register(key, effects::glow::GlowEffectDescription());
    }
    EXPECT_FALSE(needsScene[0]) << c.name;
    EXPECT_TRUE(needsScene[1]) << c.name;
    int worst = 0, glowing = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t a = frames[0].At(x, y), b = frames[1].At(x, y);
        for (int shift : {0, 8, 16})
          worst = std::max(
              worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        glowing += Red(b) > 0x40 + 8 ? 1 : 0;
      }
    EXPECT_LE(worst, 2) << c.name;
    EXPECT_GT(glowing, 50) << c.name << ": the glow shows";
    if (worst > 2) {
      Save(frames[0], std::string("glow_over_") + c.name);
      Save(frames[1], std::string("glow_reads_scene_") + c.name);
    }
  }
}

// Sprite records of version 1 carry their pictures inside themselves. Filed when the object is built,
// they are what the sprites show: a file record as well as one under a module key that our built-in
// library also has (the document's own picture wins over our stand-in).
TEST(ParticleRender, Version1SpritesDrawThePicturesTheyCarry) {
  struct Case {
    const char* what;
    const char16_t* path;
    const char16_t* module;
    int32_t id;
  };
  for (const Case& c : {Case{"file record", u"C:\\old\\fog.png", u"", 0},
                        Case{"module record", u"", u"common_res.dll", 38}}) {
    SCOPED_TRACE(c.what);
    RenderRig rig(0x101010);
    REQUIRE_DEVICE(rig);
    QX_FogConstructor fog;
    fog.count.value = 40;
    fog.sizeScale.value = 40;
    fog.colour.value = 0x00FFFFFF;
    ResourceRecord record;
    record.path = c.path;
    record.module = c.module;
    record.id = c.id;
    record.data = Png(16, 16, [](uint32_t, uint32_t) { return 0xFFFF2000u; });  // opaque orange-red
    fog.version1Records = {record};
    test::Seeded(1);
    rig.Add(fog);
    gfx::Pixels frame;
    for (float t = 0.1f; t < 2.0f; t += 0.1f) frame = rig.Frame(t);
    Save(frame, std::string("fog_version1_") + (c.id ? "module" : "file"));
    int red = 0, other = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t p = frame.At(x, y);
        if (Red(p) > 0x10 + 40 && Green(p) < Red(p) / 2 && Blue(p) < 0x10 + 10)
          ++red;
        else if (Green(p) > 0x10 + 20 || Blue(p) > 0x10 + 20)
          ++other;
      }
    EXPECT_GT(red, 300) << "the fog shows the picture it carries";
    EXPECT_EQ(other, 0) << "and nothing of a stand-in";
  }
}

// A device reset with a glowing object alive: the glow targets belong to the resource table, which lets
// go of them before the reset (so that it succeeds) and makes them again after it; the next frame looks
// as before.
TEST(ParticleRender, AGlowingObjectLooksTheSameAfterADeviceReset) {
  RenderRig rig(0x303030);
  REQUIRE_DEVICE(rig);
  StillGlow glow;
  glow.effectLink.key = kGlowEffect;
  glow.count.value = 1;
  glow.sizeScale.value = 40;
  glow.texture.key = kCoreSprite;
  glow.secondTexture.key = kSoftSprite;
  glow.glowColour.value = 0x000000FF;
  glow.colour.value = 0x00FF0000;
  glow.blendMode.value = 1;
  glow.relLeft = glow.relRight = 0.5f;
  glow.relTop = glow.relBottom = 0.5f;
  rig.Add(glow);
  const gfx::Pixels before = rig.Frame(0.1f);

  ASSERT_EQ(rig.LoseAndResetDevice(), "") << "every render target was let go of";

  const gfx::Pixels after = rig.Frame(0.1f);
  Save(after, "glow_after_reset");
  EXPECT_GT(Red(after.At(64 + 10, 48)), 0x30 + 20) << "the glow is drawn again";
  EXPECT_EQ(after.rgba, before.rgba);
}

}  // namespace
}  // namespace gk
