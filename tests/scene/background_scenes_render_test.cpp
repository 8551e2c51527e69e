// The shader background scenes (glass ball, falling code, lake, water rings), drawn on the headless
// device from shows written and read back: each draws its own look in every picture position and with
// the camera, fades with its slide, survives a device reset, and moves the way its settings say.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/Guid.h"
#include "params/Random.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/EffectLibrary.h"
#include "scene/QX_2D_LightVariants.h"
#include "scene/SceneLayout.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

using test::Blue;
using test::Green;
using test::Red;

constexpr uint32_t kMagenta = 0xF00FFF;

// A show of one slide (fade in 1 s, shown 10 s) whose scene is `scene` over `picture`, and optionally
// a mask image filed under `maskId`. With `afterGrey` the slide comes second, after a grey one of 2 s
// (so that it fades in).
std::vector<uint8_t> SceneShow(std::shared_ptr<QX_2D_Light> scene, std::vector<uint8_t> picture,
                               bool camera = false, const qx_string& maskId = {},
                               std::vector<uint8_t> mask = {}, bool afterGrey = false) {
  std::vector<test::SlideSetup> slides(afterGrey ? 2 : 1);
  if (afterGrey) {
    slides[0].picture = test::MakePng(16, 9, [](uint32_t, uint32_t) { return 0x808080u; });
    slides[0].show = 1;
  }
  slides.back().picture = std::move(picture);
  slides.back().camera = camera;
  SceneDocument doc = test::MakeShow(std::move(slides));
  auto& slide = doc.slideshow->slides.back();
  scene->Picture = slide->scene->Picture;
  scene->Camera = slide->scene->Camera;
  slide->scene = std::move(scene);
  if (!mask.empty()) {
    QX_DocResManager::GuidImage image;
    image.guid = *ParseGuid(maskId);
    image.name = u"water";
    image.image.data = std::move(mask);
    doc.resources->GuidImages().push_back(image);
  }
  return WriteSceneDocument(doc);
}

// Draws frames every 0.1 s from `from` to `to` (the scenes' clocks run in steps of at most 0.2 s) and
// returns the last.
gfx::Pixels RunTo(test::ShowRunner& runner, float from, float to) {
  gfx::Pixels last;
  for (float t = from; t <= to + 1e-4f; t += 0.1f) last = runner.Frame(t);
  return last;
}

template <class Scene>
Scene& SceneOf(test::ShowRunner& runner) {
  auto* scene = dynamic_cast<Scene*>(runner.Show().slides[0]->scene.get());
  EXPECT_NE(scene, nullptr);
  return *scene;
}

int Luma(uint32_t c) {
  return (Red(c) * 3 + Green(c) * 6 + Blue(c)) / 10;
}

int Differing(const gfx::Pixels& a, const gfx::Pixels& b, int threshold = 24) {
  int n = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (!test::Near(a.At(x, y), b.At(x, y) & 0xFFFFFF, threshold)) ++n;
  return n;
}

double MeanLuma(const gfx::Pixels& p) {
  double sum = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) sum += Luma(p.At(x, y));
  return sum / (p.width * p.height);
}

// A lively picture: colour gradients with a grid of darker lines, so that any displacement shows.
std::vector<uint8_t> GridPicture(uint32_t w, uint32_t h) {
  return test::MakePng(w, h, [w, h](uint32_t x, uint32_t y) {
    const uint32_t r = 40 + 200 * x / w, g = 60 + 160 * y / h, b = (x / 8 + y / 8) % 2 ? 200 : 60;
    return (r << 16) | (g << 8) | b;
  });
}

struct SceneCase {
  const char* name;
  std::function<std::shared_ptr<QX_2D_Light>()> make;
};

// Each scene with settings that make its look plain on a small picture of 160 × 90.
std::vector<SceneCase> Scenes() {
  return {
      {"glass_ball",
       [] {
         auto s = std::make_shared<QX_GlassBallLight>();
         s->Centre = {80, 45};
         s->DriftX = 30;
         s->DriftY = 10;
         return s;
       }},
      {"falling_code",
       [] {
         auto s = std::make_shared<QX_MatrixCodeLight>();
         s->Columns = 12;
         s->Density = 100;
         return s;
       }},
      {"lake", [] { return std::make_shared<FakeLake2D>(); }},
      {"water_rings",
       [] {
         auto s = std::make_shared<QX_WaterRingLight>();
         s->RingRadius = 40;
         s->RingWidth = 5;
         s->Strength = 300;
         return s;
       }},
  };
}

TEST(BackgroundScenesTest, DrawTheirLookInEveryPicturePositionAndWithTheCamera) {
  struct Layout {
    int32_t mode;
    bool camera;
    uint32_t width;  // of the target; the picture is 160 × 90
  };
  const Layout layouts[] = {{kPictureStretch, false, 200},
                            {kPictureFit, false, 200},
                            {kPictureFill, false, 200},
                            {kPictureFill, true, 160}};
  for (const SceneCase& scene : Scenes()) {
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(std::string(scene.name) + " mode " + std::to_string(layout.mode) +
                   (layout.camera ? " with camera" : ""));
      test::ShowRunner plain(SceneShow(std::make_shared<QX_2D_Light>(), GridPicture(160, 90), layout.camera),
                             layout.width, 90, layout.mode);
      test::ShowRunner runner(SceneShow(scene.make(), GridPicture(160, 90), layout.camera), layout.width, 90,
                              layout.mode);
      ASSERT_TRUE(plain.Ok() && runner.Ok());
      const gfx::Pixels expected = RunTo(plain, 0, 1.6f);
      const gfx::Pixels drawn = RunTo(runner, 0, 1.6f);
      ASSERT_TRUE(dynamic_cast<ShaderBackgroundScene&>(*runner.Show().slides[0]->scene).HasEffect());
      test::SavePng(drawn, std::string("background_") + scene.name + "_mode" + std::to_string(layout.mode) +
                               (layout.camera ? "_camera" : ""));
      // Its own look over a good part of the picture, and the layout of a plain slide around it: no
      // uncovered (magenta) pixel, and in Fit the same black bars.
      EXPECT_GT(Differing(drawn, expected), static_cast<int>(drawn.width * drawn.height / 50));
      int magenta = 0;
      for (uint32_t y = 0; y < drawn.height; ++y)
        for (uint32_t x = 0; x < drawn.width; ++x)
          magenta += test::Near(drawn.At(x, y), kMagenta, 10) ? 1 : 0;
      EXPECT_EQ(magenta, 0);
      if (layout.mode == kPictureFit) test::ExpectColours(drawn, {{5, 45, 0}, {194, 45, 0}}, 2);
    }
  }
}

TEST(BackgroundScenesTest, FadeWithTheirSlideAndSurviveADeviceReset) {
  for (const SceneCase& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    test::ShowRunner runner(SceneShow(scene.make(), GridPicture(160, 90), false, {}, {}, true), 160, 90,
                            kPictureFill);
    ASSERT_TRUE(runner.Ok());
    RunTo(runner, 0, 2.2f);
    ASSERT_EQ(runner.Show().CurrentIndex(), 1u);
    const gfx::Pixels fading = RunTo(runner, 2.3f, 2.6f);
    const gfx::Pixels shown = RunTo(runner, 2.7f, 3.5f);
    EXPECT_LT(MeanLuma(fading), MeanLuma(shown) * 0.8);
    EXPECT_GT(MeanLuma(fading), MeanLuma(shown) * 0.2);

    runner.Show().SuspendDeviceObjects();
    runner.device->SimulateDeviceLoss(1);
    EXPECT_NE(runner.device->TestCooperativeLevel(), gfx::D3D_OK);
    ASSERT_EQ(runner.device->TestCooperativeLevel(), gfx::D3DERR_DEVICENOTRESET);
    ASSERT_EQ(runner.device->Reset(runner.device->GetPresentParameters()), gfx::D3D_OK);
    runner.Show().ResumeDeviceObjects();
    // The same time again: the clocks stand, so the frame is the one before the reset.
    const gfx::Pixels again = runner.Frame(3.5f);
    EXPECT_EQ(Differing(again, shown, 2), 0);
  }
}

TEST(GlassBallTest, ShowsThePictureBehindItTurnedOver) {
  // Red on the left half, blue on the right; a still ball on the middle, without shadow, reflection
  // or highlights, so that only what the glass bends shows.
  const auto picture =
      test::MakePng(160, 90, [](uint32_t x, uint32_t) { return x < 80 ? 0xE02020u : 0x2020E0u; });
  for (uint32_t refraction : {100u, 0u}) {
    SCOPED_TRACE(refraction);
    auto ball = std::make_shared<QX_GlassBallLight>();
    ball->Centre = {80, 45};
    ball->Size = 66;  // radius 29.7 pixels
    ball->DriftX = ball->DriftY = 0;
    ball->Refraction = refraction;
    ball->Reflection = 0;
    ball->Shadow = 0;
    ball->GlassColour = 0xFFFFFF;
    ball->RimColour = 0;
    test::ShowRunner runner(SceneShow(ball, picture), 160, 90, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels px = RunTo(runner, 0, 1.5f);
    test::SavePng(px, "glass_ball_refraction_" + std::to_string(refraction));
    auto& scene = SceneOf<QX_GlassBallLight>(runner);
    EXPECT_NEAR(scene.Radius(), 29.7f, 0.01f);
    EXPECT_NEAR(scene.CentreX(), 80.0f, 0.01f);
    // Outside the ball the picture is untouched.
    test::ExpectColours(px, {{10, 45, 0xE02020}, {150, 45, 0x2020E0}, {80, 5, 0x2020E0}}, 6);
    if (refraction == 100) {
      // Through the glass the halves change sides.
      EXPECT_GT(Blue(px.At(66, 45)), Red(px.At(66, 45)) + 80);
      EXPECT_GT(Red(px.At(94, 45)), Blue(px.At(94, 45)) + 80);
    } else {
      // Flat glass lets the picture through where it is.
      EXPECT_GT(Red(px.At(66, 45)), Blue(px.At(66, 45)) + 80);
      EXPECT_GT(Blue(px.At(94, 45)), Red(px.At(94, 45)) + 80);
    }
  }
}

TEST(FallingCodeTest, TheRainMovesDown) {
  // A black picture, four columns of code whose trails are black: only the head glyphs show. Every head
  // is found one to four rows lower 0.2 s later (each head falls 6.6 to 17.4 rows a second).
  const uint32_t w = 64, h = 256;
  const float cell = 16 * 1.3f;
  auto code = std::make_shared<QX_MatrixCodeLight>();
  code->Columns = 4;
  code->TrailLength = 5;
  code->Density = 100;
  code->GlyphChanges = 0;
  code->Dim = 0;
  code->TrailColour = 0;
  test::ShowRunner runner(SceneShow(code, test::MakePng(w, h, [](uint32_t, uint32_t) { return 0u; })), w, h,
                          kPictureFill);
  ASSERT_TRUE(runner.Ok());
  const gfx::Pixels before = RunTo(runner, 0, 1.5f);
  const gfx::Pixels after = runner.Frame(1.7f);
  test::SavePng(before, "falling_code_before");
  test::SavePng(after, "falling_code_after");
  const int rows = static_cast<int>(h / cell);
  auto heads = [&](const gfx::Pixels& p, uint32_t column) {
    std::vector<int> lit;
    for (int row = 0; row < rows; ++row) {
      int sum = 0;
      for (uint32_t y = static_cast<uint32_t>(row * cell) + 1;
           y < static_cast<uint32_t>((row + 1) * cell) - 1; ++y)
        for (uint32_t x = column * 16; x < column * 16 + 16; ++x) sum += Luma(p.At(x, y));
      if (sum > 1500) lit.push_back(row);
    }
    return lit;
  };
  int followed = 0;
  for (uint32_t column = 0; column < 4; ++column) {
    const std::vector<int> a = heads(before, column), b = heads(after, column);
    for (int row : a) {
      if (row + 4 >= rows) continue;  // may have left the picture
      const bool lower = std::any_of(b.begin(), b.end(), [row](int r) { return r > row && r <= row + 4; });
      EXPECT_TRUE(lower) << "column " << column << ", row " << row;
      followed += lower ? 1 : 0;
    }
  }
  EXPECT_GE(followed, 2);
}

// Frames every 0.1 s over four seconds of a show run with the effect under `key` as registered, or with
// the techniques named in `without` left out of it (the scene then draws its look the plainer way: the
// effect's other techniques over larger parts of the picture). Each run starts from the same random
// state (the camera picks its path from it); the registration is put back afterwards.
std::vector<gfx::Pixels> RunFrames(const gfx::EffectKey& key, const std::vector<std::string>& without,
                                   const std::function<std::vector<uint8_t>()>& make, uint32_t w,
                                   uint32_t h) {
  const gfx::EffectDescription* found = gfx::EffectLibrary::Find(key);
  EXPECT_NE(found, nullptr);
  if (!found) return {};
  const gfx::EffectDescription registered = *found;
  gfx::EffectDescription description = registered;
  std::erase_if(description.techniques, [&](const auto& t) {
    return std::find(without.begin(), without.end(), t.name) != without.end();
  });
  EXPECT_EQ(description.techniques.size(), registered.techniques.size() - without.size())
      << "the effect has every technique left out";
  gfx::EffectLibrary::Register(key, description);
  SeedRandom(1);
  std::vector<gfx::Pixels> frames;
  {
    test::ShowRunner runner(make(), w, h, kPictureFill);
    EXPECT_TRUE(runner.Ok());
    for (int i = 0; runner.Ok() && i <= 40; ++i) frames.push_back(runner.Frame(0.1f * static_cast<float>(i)));
  }
  gfx::EffectLibrary::Register(key, registered);
  return frames;
}

// Compares two runs frame by frame: every channel within `tolerance`; saves the first pair that is not.
void ExpectSameFrames(const std::vector<gfx::Pixels>& whole, const std::vector<gfx::Pixels>& parts,
                      int tolerance, const std::string& name) {
  ASSERT_EQ(whole.size(), parts.size());
  ASSERT_GT(whole.size(), 30u) << name;
  for (size_t i = 0; i < whole.size(); ++i) {
    const gfx::Pixels& a = whole[i];
    const gfx::Pixels& b = parts[i];
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int differing = 0;
    for (uint32_t y = 0; y < a.height; ++y)
      for (uint32_t x = 0; x < a.width; ++x)
        differing += test::Near(a.At(x, y), b.At(x, y) & 0xFFFFFF, tolerance) ? 0 : 1;
    EXPECT_EQ(differing, 0) << name << " at " << 0.1 * static_cast<double>(i) << " s";
    if (differing) {
      test::SavePng(a, name + "_whole");
      test::SavePng(b, name + "_parts");
      return;
    }
  }
}

TEST(FallingCodeTest, DrawingOnlyTheTrailsFromTheirCellsGivesTheWholeLook) {
  // The dimmed picture everywhere and the full look, from the cells worked out for the frame, only
  // where trails pass must give the very pixels of the full look worked out for every pixel: frames
  // of a run with that look alone (the effect without its plain and cell techniques) are compared with
  // the usual ones, byte for byte, over several seconds of rain, with settings that put heads at the
  // picture's edges, trails longer than the picture and merged rectangles.
  struct Case {
    const char* name;
    uint32_t columns, trail, density, speed;
    bool camera;
  };
  const gfx::EffectKey key{"glimmerkit/falling_code.fx", 1};
  const uint32_t w = 200, h = 120;
  for (const Case& c : {Case{"sparse", 12, 5, 60, 100, false}, Case{"dense_long", 40, 60, 100, 250, false},
                        Case{"camera", 23, 9, 80, 160, true}, Case{"many_changes", 64, 16, 70, 100, false}}) {
    auto make = [&] {
      auto code = std::make_shared<QX_MatrixCodeLight>();
      code->Columns = c.columns;
      code->TrailLength = c.trail;
      code->Density = c.density;
      code->Speed = c.speed;
      code->GlyphChanges = 20;
      code->Seed = 3;
      return SceneShow(code, GridPicture(w, h), c.camera);
    };
    ExpectSameFrames(RunFrames(key, {"Base", "Cells"}, make, w, h), RunFrames(key, {}, make, w, h), 0,
                     std::string("falling_code_") + c.name);
  }
}

TEST(WaterRingsTest, DrawingEachDropsBandGivesTheWholeLook) {
  // Each drop's band of rings drawn with the drops that reach it, over the plain picture, must give the
  // pixels of every drop summed over rectangles round the rings: with many drops whose rings cross,
  // flattened rings, rings cut by the picture's edges, and the camera. Within 2 of 255 (the band's
  // triangles interpolate the picture coordinate a little differently from the rectangles).
  struct Case {
    const char* name;
    uint32_t drops, radius, width, crests;
    int32_t flatten;
    bool camera;
  };
  const gfx::EffectKey key{"glimmerkit/water_rings.fx", 1};
  const uint32_t w = 200, h = 120;
  for (const Case& c : {Case{"crowded", 32, 70, 5, 3, 0, false}, Case{"flat_wide", 12, 150, 14, 8, 60, false},
                        Case{"camera", 8, 50, 4, 2, 35, true}}) {
    auto make = [&] {
      auto rings = std::make_shared<QX_WaterRingLight>();
      rings->Drops = c.drops;
      rings->RingRadius = c.radius;
      rings->RingWidth = c.width;
      rings->Crests = c.crests;
      rings->Flatten = c.flatten;
      rings->Strength = 300;
      rings->Highlight = 150;
      return SceneShow(rings, GridPicture(w, h), c.camera);
    };
    ExpectSameFrames(RunFrames(key, {"Ring"}, make, w, h), RunFrames(key, {}, make, w, h), 2,
                     std::string("water_rings_") + c.name);
  }
}

TEST(GlassBallTest, DrawingTheBallApartFromItsShadowGivesTheWholeLook) {
  // The ball's full look over its circle and only the shadow around it must give the pixels of the full
  // look over the rectangle of ball and shadow: a ball that drifts out of the picture, a large one, and
  // one under the camera. Within 1 of 255 (beside the ball the full look darkens the picture by a
  // shadow too faint to count, which can round a channel the other way).
  struct Case {
    const char* name;
    uint32_t size;
    int32_t driftX;
    bool camera;
  };
  const gfx::EffectKey key{"glimmerkit/glass_ball.fx", 1};
  const uint32_t w = 200, h = 120;
  for (const Case& c :
       {Case{"drifting_out", 40, 150, false}, Case{"large", 90, 20, false}, Case{"camera", 50, 60, true}}) {
    auto make = [&] {
      auto ball = std::make_shared<QX_GlassBallLight>();
      ball->Size = c.size;
      ball->Centre = {100, 60};
      ball->DriftX = c.driftX;
      ball->DriftY = 20;
      ball->Speed = 300;
      ball->Shadow = 100;
      return SceneShow(ball, GridPicture(w, h), c.camera);
    };
    ExpectSameFrames(RunFrames(key, {"Around"}, make, w, h), RunFrames(key, {}, make, w, h), 1,
                     std::string("glass_ball_") + c.name);
  }
}

TEST(LakeTest, MirrorsThePictureAboveTheHorizonItsMaskSets) {
  // Red sky, a green shore above row 60, grey below. The mask paints water from row 60 down (40 of 64
  // rows), over the left three quarters.
  const auto picture = test::MakePng(160, 96, [](uint32_t, uint32_t y) {
    return y < 30 ? 0xE02020u : y < 60 ? 0x20E020u : 0x808080u;
  });
  const auto mask =
      test::MakePng(64, 64, [](uint32_t x, uint32_t y) { return y >= 40 && x < 48 ? 0xFFFFFFu : 0u; });
  const qx_string maskId = u"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
  struct Case {
    uint32_t rippleStrength;
    bool ripples;
  };
  for (Case c : {Case{0, false}, Case{100, true}}) {
    SCOPED_TRACE(c.rippleStrength);
    auto lake = std::make_shared<FakeLake2D>();
    lake->MaskId = maskId;
    lake->RippleStrength = c.rippleStrength;
    lake->Reflection = 100;
    lake->TextureDetail = 0;
    lake->Sparkle = 0;
    lake->Horizon = 20;  // the mask's horizon wins
    // Ripples show best over a detailed picture.
    test::ShowRunner runner(SceneShow(lake, c.ripples ? GridPicture(160, 96) : picture, false, maskId, mask),
                            160, 96, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels first = RunTo(runner, 0, 1.5f);
    const gfx::Pixels second = runner.Frame(1.6f);
    test::SavePng(first, std::string("lake_") + (c.ripples ? "rippling" : "still"));
    auto& scene = SceneOf<FakeLake2D>(runner);
    EXPECT_TRUE(scene.HasMask());
    EXPECT_NEAR(scene.HorizonFraction(), 40.0f / 64.0f, 1e-6);
    if (!c.ripples) {
      // Above the horizon and beside the mask the picture stays; under the horizon the shore comes
      // first, then the sky.
      test::ExpectColours(first, {{40, 20, 0xE02020}, {40, 50, 0x20E020}, {150, 80, 0x808080}}, 6);
      for (uint32_t x : {10u, 60u, 110u}) {
        EXPECT_GT(Green(first.At(x, 68)), Red(first.At(x, 68)) + 80) << x;
        EXPECT_GT(Red(first.At(x, 93)), Green(first.At(x, 93)) + 80) << x;
      }
      EXPECT_EQ(Differing(first, second, 2), 0);
    } else {
      // The ripples move the mirror image between frames, in the lake only.
      int changed = 0, changedOutside = 0;
      for (uint32_t y = 0; y < 96; ++y)
        for (uint32_t x = 0; x < 160; ++x) {
          const bool differs = !test::Near(first.At(x, y), second.At(x, y) & 0xFFFFFF, 12);
          (y >= 60 && x < 120 ? changed : changedOutside) += differs ? 1 : 0;
        }
      EXPECT_GT(changed, 120 * 36 / 20);
      EXPECT_EQ(changedOutside, 0);
    }
  }
}

TEST(LakeTest, MaskHorizonIsTheTopOfThePaintedWater) {
  auto image = [](uint32_t w, uint32_t h, const std::function<bool(uint32_t, uint32_t)>& white) {
    std::vector<uint8_t> rgba(size_t{w} * h * 4, 0);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        if (white(x, y)) rgba[(size_t{y} * w + x) * 4] = 255;
    return rgba;
  };
  EXPECT_FLOAT_EQ(MaskHorizon(100, 100, image(100, 100, [](uint32_t, uint32_t y) { return y >= 70; })), 0.7f);
  // One stray dot does not make a horizon; a few pixels of a row do.
  EXPECT_FLOAT_EQ(MaskHorizon(100, 100,
                              image(100, 100,
                                    [](uint32_t x, uint32_t y) {
                                      return y >= 70 || (y == 10 && x == 5) || (y == 40 && x < 3);
                                    })),
                  0.4f);
  // Painted all over, or not at all, or too short: no horizon (the Horizon setting holds).
  EXPECT_LT(MaskHorizon(100, 100, image(100, 100, [](uint32_t, uint32_t) { return true; })), 0);
  EXPECT_LT(MaskHorizon(100, 100, image(100, 100, [](uint32_t, uint32_t) { return false; })), 0);
  EXPECT_LT(MaskHorizon(100, 100, std::vector<uint8_t>(16, 255)), 0);
}

TEST(WaterRingsTest, RingsGrowFromTheirCentres) {
  auto rings = std::make_shared<QX_WaterRingLight>();
  rings->Drops = 1;
  rings->RingRadius = 60;
  rings->RingWidth = 6;
  rings->Crests = 2;
  rings->Strength = 300;
  rings->Highlight = 100;
  const auto picture = GridPicture(160, 96);
  test::ShowRunner plain(SceneShow(std::make_shared<QX_2D_Light>(), picture), 160, 96, kPictureFill);
  test::ShowRunner runner(SceneShow(rings, picture), 160, 96, kPictureFill);
  ASSERT_TRUE(plain.Ok() && runner.Ok());
  const gfx::Pixels still = RunTo(plain, 0, 1.2f);
  auto& scene = SceneOf<QX_WaterRingLight>(runner);
  float lastFront = 0;
  for (float t : {1.2f, 1.8f}) {
    const gfx::Pixels px = RunTo(runner, t == 1.2f ? 0.0f : 1.3f, t);
    test::SavePng(px, "water_rings_" + std::to_string(static_cast<int>(t * 10)));
    const auto drops = scene.CurrentDrops();
    ASSERT_EQ(drops.size(), 1u);
    const float front = drops[0].age * 60.0f;
    EXPECT_GT(front, lastFront + 5) << "the ring grows";
    lastFront = front;
    // Every changed pixel lies on the ring: between the last crest and the front, around the drop.
    int onRing = 0, offRing = 0;
    for (uint32_t y = 0; y < 96; ++y)
      for (uint32_t x = 0; x < 160; ++x) {
        if (test::Near(px.At(x, y), still.At(x, y) & 0xFFFFFF, 20)) continue;
        const float r = std::hypot(x + 0.5f - drops[0].x, y + 0.5f - drops[0].y);
        (r >= front - 2 * 6 - 2 && r <= front + 6 + 2 ? onRing : offRing) += 1;
      }
    EXPECT_GT(onRing, 40) << "t = " << t;
    EXPECT_EQ(offRing, 0) << "t = " << t;
  }
}

TEST(BackgroundScenesTest, OddSettingsDrawSomethingSensible) {
  // Settings at the ends of their types, or nonsense together: every scene still draws a frame of the
  // picture's colours without uncovered pixels, and a scene without a picture draws black.
  std::vector<SceneCase> odd = {
      {"huge_ball",
       [] {
         auto s = std::make_shared<QX_GlassBallLight>();
         s->Size = UINT32_MAX;
         s->Centre = {INT32_MIN, INT32_MAX};
         s->Speed = UINT32_MAX;
         s->Refraction = UINT32_MAX;
         s->DriftX = INT32_MIN;
         s->Spin = INT32_MAX;
         s->Reflection = INT32_MIN;
         s->ReflectionImage = {u"missing.png", 7};
         return s;
       }},
      {"no_ball",
       [] {
         auto s = std::make_shared<QX_GlassBallLight>();
         s->Size = 0;
         return s;
       }},
      {"code_without_columns",
       [] {
         auto s = std::make_shared<QX_MatrixCodeLight>();
         s->Columns = 0;
         s->TrailLength = 0;
         s->Density = UINT32_MAX;
         s->GlyphChanges = INT32_MIN;
         s->Seed = INT32_MIN;
         s->Speed = UINT32_MAX;
         s->GlyphImage = {u"common_res.dll", 9999};
         return s;
       }},
      {"lake_everywhere",
       [] {
         auto s = std::make_shared<FakeLake2D>();
         s->Horizon = UINT32_MAX;
         s->RippleSize = 0;
         s->RippleStrength = UINT32_MAX;
         s->WindAngle = INT32_MIN;
         s->MaskId = u"not a guid";
         return s;
       }},
      {"rings_of_nothing",
       [] {
         auto s = std::make_shared<QX_WaterRingLight>();
         s->Drops = UINT32_MAX;
         s->RingRadius = 0;
         s->RingWidth = 0;
         s->AreaTop = UINT32_MAX;
         s->AreaBottom = 0;
         s->Crests = 0;
         s->Flatten = INT32_MAX;
         return s;
       }},
  };
  for (const SceneCase& scene : odd) {
    SCOPED_TRACE(scene.name);
    test::ShowRunner runner(SceneShow(scene.make(), GridPicture(160, 90)), 160, 90, kPictureFit);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels px = RunTo(runner, 0, 1.0f);
    test::SavePng(px, std::string("odd_") + scene.name);
    int magenta = 0;
    for (uint32_t y = 0; y < px.height; ++y)
      for (uint32_t x = 0; x < px.width; ++x) magenta += test::Near(px.At(x, y), kMagenta, 10) ? 1 : 0;
    EXPECT_EQ(magenta, 0);
    EXPECT_GT(MeanLuma(px), 40.0);
  }
  for (const SceneCase& scene : Scenes()) {
    SCOPED_TRACE(std::string(scene.name) + " without a picture");
    test::ShowRunner runner(SceneShow(scene.make(), {}), 160, 90, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels px = RunTo(runner, 0, 0.3f);
    test::ExpectColours(px, {{0, 0, 0}, {80, 45, 0}, {159, 89, 0}}, 0);
  }
}

}  // namespace
}  // namespace gk
