// Fire, clouds, light, the distortions and the flame scene on real pixels: which way things move, where
// they are centred, that they fade with their timeline, and that odd values still give a sane picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "EffectTestSupport.h"
#include "effects/QX_BendFX.h"
#include "effects/QX_CloudFX.h"
#include "effects/QX_ExpandFX.h"
#include "effects/QX_FireFX.h"
#include "effects/QX_FlameLight.h"
#include "effects/QX_LightFX.h"
#include "effects/QX_MoveFX.h"
#include "effects/QX_RadialWaveFX.h"
#include "effects/QX_RotationFX.h"
#include "params/Random.h"
#include "platform/gfx/EffectLibrary.h"
#include "scene/SceneLayout.h"

namespace gk {
namespace {

constexpr uint32_t kW = 160, kH = 90;

using Objects = std::vector<std::unique_ptr<QX_ABObj_Constructor>>;
using Picture = std::function<uint32_t(uint32_t, uint32_t)>;

uint32_t Black(uint32_t, uint32_t) {
  return 0;
}
uint32_t Wavy(uint32_t x, uint32_t y) {
  const auto r = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * x / 40.0));
  const auto g = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * y / 30.0));
  return (r << 16) | (g << 8) | 0x40;
}

Objects One(std::unique_ptr<QX_ABObj_Constructor> object) {
  Objects list;
  if (object) list.push_back(std::move(object));
  return list;
}

// Frames of a slide with these objects at the given times (0.1 s steps in between, so that the clocks
// run as they would).
std::vector<gfx::Pixels> Frames(Objects objects, const Picture& picture, std::vector<float> times,
                                std::function<std::shared_ptr<QX_2D_Light>()> scene = nullptr) {
  test::EffectShow show;
  show.picture = test::MakePng(kW, kH, picture);
  static const std::vector<uint8_t> mask = test::MaskPng(0x00FFFFFF);
  for (const auto& object : objects)
    if (auto* effect = dynamic_cast<QX_FX_Constructor*>(object.get()))
      show.masks.push_back({effect->MaskId, mask});
  show.objects = std::move(objects);
  show.scene = std::move(scene);
  test::ShowRunner runner(test::EffectShowBytes(std::move(show)), kW, kH, kPictureStretch);
  EXPECT_TRUE(runner.Ok());
  std::vector<gfx::Pixels> frames;
  if (!runner.Ok()) return frames;
  float t = 0;
  for (float until : times) {
    while (t + 0.1f < until) runner.Frame(t += 0.1f);
    frames.push_back(runner.Frame(t = until));
  }
  return frames;
}

gfx::Pixels Frame(Objects objects, const Picture& picture, float t) {
  auto frames = Frames(std::move(objects), picture, {t});
  return frames.empty() ? gfx::Pixels{} : frames[0];
}

int Channel(const gfx::Pixels& p, uint32_t x, uint32_t y, int channel) {
  return p.rgba[(size_t{y} * p.width + x) * 4 + channel];
}

// The shift (pixels, along x or y) that best carries frame a onto frame b in one channel: b(p) = a(p −
// shift). A picture moved right (or down) gives a positive shift.
int BestShift(const gfx::Pixels& a, const gfx::Pixels& b, bool alongX, int channel, int reach,
              uint32_t x0 = 16, uint32_t x1 = kW - 16, uint32_t y0 = 16, uint32_t y1 = kH - 16) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty() || reach > 16) return 1000;
  int best = 0;
  double bestError = 1e30;
  for (int k = -reach; k <= reach; ++k) {
    double error = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        const uint32_t ax = alongX ? x - k : x, ay = alongX ? y : y - k;
        error += std::abs(Channel(b, x, y, channel) - Channel(a, ax, ay, channel));
      }
    if (error < bestError) {
      bestError = error;
      best = k;
    }
  }
  return best;
}

void SetQuad(QX_FX_Constructor& effect, float left, float top, float right, float bottom) {
  // Corner 0 top left, 1 bottom left, 2 top right, 3 bottom right.
  effect.BrushQuad.corners[0].value = {left, top, 0};
  effect.BrushQuad.corners[1].value = {left, bottom, 0};
  effect.BrushQuad.corners[2].value = {right, top, 0};
  effect.BrushQuad.corners[3].value = {right, bottom, 0};
}

bool HasMagenta(const gfx::Pixels& p) {
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      if (test::Near(p.At(x, y), 0xF00FFF, 12)) return true;
  return false;
}

int MaxDifference(const gfx::Pixels& a, const gfx::Pixels& b) {
  if (a.rgba.size() != b.rgba.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) most = std::max(most, std::abs(a.rgba[i] - b.rgba[i]));
  return most;
}

// Mean absolute difference of the two frames' means over blocks of n × n pixels: the difference of
// their shapes, leaving out their finest grain.
double BlockDifference(const gfx::Pixels& a, const gfx::Pixels& b, uint32_t n) {
  if (a.rgba.size() != b.rgba.size() || a.width < n || a.height < n) return 1e9;
  double sum = 0;
  int blocks = 0;
  for (uint32_t by = 0; by + n <= a.height; by += n)
    for (uint32_t bx = 0; bx + n <= a.width; bx += n, ++blocks)
      for (int c = 0; c < 3; ++c) {
        double d = 0;
        for (uint32_t y = by; y < by + n; ++y)
          for (uint32_t x = bx; x < bx + n; ++x) d += Channel(a, x, y, c) - Channel(b, x, y, c);
        sum += std::abs(d) / (n * n);
      }
  return sum / (blocks * 3);
}

// While it lives, the effect registered under a "common_res.dll" id lacks the named techniques, as an
// effect made elsewhere would: the fire and the haze then draw the way they draw without them.
class WithoutTechniques {
 public:
  WithoutTechniques(int64_t id, std::vector<std::string> names) : key_{"common_res.dll", id} {
    const gfx::EffectDescription* found = gfx::EffectLibrary::Find(key_);
    if (!found) return;
    saved_ = *found;
    gfx::EffectDescription stripped = *found;
    std::erase_if(stripped.techniques, [&](const gfx::EffectTechniqueDescription& technique) {
      return std::find(names.begin(), names.end(), technique.name) != names.end();
    });
    gfx::EffectLibrary::Register(key_, std::move(stripped));
  }
  ~WithoutTechniques() {
    if (saved_) gfx::EffectLibrary::Register(key_, *saved_);
  }
  WithoutTechniques(const WithoutTechniques&) = delete;
  WithoutTechniques& operator=(const WithoutTechniques&) = delete;

 private:
  gfx::EffectKey key_;
  std::optional<gfx::EffectDescription> saved_;
};

TEST(FireRenderTest, FlamesRiseInsideTheirQuad) {
  auto fire = std::make_unique<QX_FireFX>();
  SetQuad(*fire, 20, 10, 140, 90);
  fire->Brightness.SetValue(40);
  const gfx::Pixels look = Frame(One(std::move(fire)), Black, 1.0f);
  test::SavePng(look, "fire_flames");
  // Red light inside the quad, nothing outside it.
  double inside = 0;
  for (uint32_t y = 40; y < 88; ++y)
    for (uint32_t x = 30; x < 130; ++x) inside += Channel(look, x, y, 0);
  EXPECT_GT(inside / (48 * 100), 40.0);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x : {2u, 10u, 150u, 157u}) EXPECT_EQ(look.At(x, y) & 0xFFFFFF, 0u) << x << "," << y;

  // Without its pattern the flames are the rising noise alone: measure which way it goes.
  fire = std::make_unique<QX_FireFX>();
  SetQuad(*fire, 0, 0, 160, 90);
  fire->FirePattern.key = {u"C:\\missing.png", 1};
  fire->Brightness.SetValue(30);
  const auto frames = Frames(One(std::move(fire)), Black, {1.0f, 1.2f});
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_LT(BestShift(frames[0], frames[1], false, 0, 12), 0) << "the flames move up the screen";
}

TEST(FireRenderTest, HalfResolutionFlamesLookLikeFullResolutionOnes) {
  auto fire = [] {
    auto made = std::make_unique<QX_FireFX>();
    SetQuad(*made, 20, 10, 140, 90);
    made->Brightness.SetValue(40);
    return made;
  };
  const gfx::Pixels half = Frame(One(fire()), Wavy, 1.0f);
  gfx::Pixels full;
  {
    WithoutTechniques fullResolution(92, {"MainHeat", "MainOver"});
    full = Frame(One(fire()), Wavy, 1.0f);
  }
  const gfx::Pixels plain = Frame({}, Wavy, 1.0f);
  test::SavePng(half, "fire_half_resolution");
  test::SavePng(full, "fire_full_resolution");
  // The same flames in the same places, only their finest grain softer (the frame is small: the grain
  // is a good part of it); outside the quad nothing at all.
  const double flames = test::MeanDifference(full, plain);
  EXPECT_GT(flames, 4.0) << "the flames burn";
  EXPECT_LT(test::MeanDifference(half, full), 0.2 * flames);
  EXPECT_LT(BlockDifference(half, full, 4), 0.1 * flames);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x : {2u, 10u, 150u, 157u}) EXPECT_EQ(half.At(x, y), plain.At(x, y)) << x << "," << y;
}

TEST(CloudRenderTest, CloudsDriftTowardTheirAngle) {
  struct Case {
    uint32_t angle;
    bool alongX;
    int sign;  // of the shift on the screen (y grows downward)
  };
  for (const Case& c : {Case{0, true, 1}, Case{90, false, -1}, Case{180, true, -1}, Case{270, false, 1}}) {
    SCOPED_TRACE(c.angle);
    auto clouds = std::make_unique<QX_CloudFX>();
    SetQuad(*clouds, 0, 0, 160, 90);
    clouds->Angle.SetValue(c.angle);
    clouds->Speed.SetValue(700);
    const auto frames = Frames(One(std::move(clouds)), Black, {1.0f, 1.2f});
    ASSERT_EQ(frames.size(), 2u);
    if (c.angle == 0) test::SavePng(frames[0], "clouds");
    const int shift = BestShift(frames[0], frames[1], c.alongX, 0, 12);
    EXPECT_EQ(shift > 0 ? 1 : shift < 0 ? -1 : 0, c.sign) << shift;
  }
}

TEST(MoveRenderTest, ThePictureMovesTowardTheAngle) {
  const gfx::Pixels plain = Frame({}, Wavy, 1.5707964f);
  struct Case {
    uint32_t angle;
    bool alongX;
    int channel, expected;
  };
  for (const Case& c : {Case{0, true, 0, 9}, Case{90, false, 1, -9}, Case{180, true, 0, -9}}) {
    SCOPED_TRACE(c.angle);
    auto move = std::make_unique<QX_MoveFX>();
    // A link to a compiled effect of the authoring tool's own: the move still draws with ours.
    if (c.angle == 180) move->EffectFile.key = {u"C:\\Effects\\custom_move.fxo", 1765500000};
    move->Angle.SetValue(c.angle);
    move->Distance.SetValue(500);  // 0.1 of the picture height: 9 pixels
    // The clock reaches π / 2, where the move is at its furthest.
    const gfx::Pixels moved = Frame(One(std::move(move)), Wavy, 1.5707964f);
    EXPECT_NEAR(BestShift(plain, moved, c.alongX, c.channel, 14), c.expected, 1);
  }
}

TEST(ExpandRenderTest, ThePictureSwellsAboutTheCentre) {
  // Red and green grow with the distance from the middle of the picture.
  auto distance = [](uint32_t x, uint32_t y) {
    const uint32_t r = std::min<uint32_t>(255, 3 * static_cast<uint32_t>(std::abs(int(x) - 80)));
    const uint32_t g = std::min<uint32_t>(255, 3 * static_cast<uint32_t>(std::abs(int(y) - 45)));
    return (r << 16) | (g << 8);
  };
  const gfx::Pixels plain = Frame({}, distance, 3.1415927f);
  auto expand = std::make_unique<QX_ExpandFX>();
  expand->Center.value = {80, 45, 0};
  const gfx::Pixels swollen = Frame(One(std::move(expand)), distance, 3.1415927f);
  test::SavePng(swollen, "expand_swollen");
  // Around the centre each point shows what lay nearer the centre.
  for (uint32_t x : {95u, 110u}) EXPECT_LT(Channel(swollen, x, 45, 0), Channel(plain, x, 45, 0) - 6) << x;
  EXPECT_LT(Channel(swollen, 80, 65, 1), Channel(plain, 80, 65, 1) - 6);
}

TEST(RadialWaveRenderTest, RingsAreCentredWhereTheCentreSays) {
  // A picture mirrored about x = 60.
  auto mirrored = [](uint32_t x, uint32_t y) {
    const double d = std::abs(int(x) - 60);
    const auto r = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * d / 17.0));
    const auto g = static_cast<uint32_t>(128 + 100 * std::sin(2 * 3.14159265 * y / 13.0));
    return (r << 16) | (g << 8) | 0x40;
  };
  auto asymmetry = [&](float centreX) {
    auto wave = std::make_unique<QX_RadialWaveFX>();
    wave->Center.value = {centreX, 45, 0};
    wave->Amplitude.SetValue(100);
    wave->Wavelength.SetValue(150);
    const gfx::Pixels frame = Frame(One(std::move(wave)), mirrored, 1.3f);
    if (centreX == 60.5f) test::SavePng(frame, "radial_wave");
    double sum = 0;
    for (uint32_t y = 5; y < 85; ++y)
      for (uint32_t d = 1; d < 55; ++d)
        for (int c = 0; c < 3; ++c)
          sum += std::abs(Channel(frame, 60 - d, y, c) - Channel(frame, 60 + d, y, c));
    return sum / (80 * 54 * 3);
  };
  const gfx::Pixels plain = Frame({}, mirrored, 1.3f);
  auto wave = std::make_unique<QX_RadialWaveFX>();
  wave->Center.value = {60, 45, 0};
  wave->Amplitude.SetValue(300);
  EXPECT_GT(test::MeanDifference(Frame(One(std::move(wave)), mirrored, 1.3f), plain), 2.0);
  // The picture is mirrored about the middle of pixel 60.
  EXPECT_LT(asymmetry(60.5f), 1.5);
  EXPECT_GT(asymmetry(100.5f), 4.0);
}

TEST(RotationRenderTest, AQuarterTurnCarriesAMarkCounterClockwiseKeepingTheAspect) {
  // A red mark 30 pixels right of the centre.
  auto marked = [](uint32_t x, uint32_t y) -> uint32_t {
    return x >= 106 && x < 115 && y >= 41 && y < 50 ? 0xFF0000 : 0x303030;
  };
  auto rotation = std::make_unique<QX_RotationFX>();
  rotation->Center.value = {80, 45, 0};
  rotation->Speed.SetValue(100);  // factor 0.5: the clock reaches π / 2 at 3.1416 s
  const gfx::Pixels turned = Frame(One(std::move(rotation)), marked, 3.1415927f);
  test::SavePng(turned, "rotation_quarter");
  // 30 pixels above the centre on the screen: a true quarter turn, not one stretched by 16:9.
  EXPECT_TRUE(test::Near(turned.At(80, 15), 0xFF0000, 40));
  EXPECT_TRUE(test::Near(turned.At(110, 45), 0x303030, 40));

  rotation = std::make_unique<QX_RotationFX>();
  rotation->Center.value = {80, 45, 0};
  rotation->Speed.SetValue(100);
  rotation->Reverse.SetValue(1);
  const gfx::Pixels reversed = Frame(One(std::move(rotation)), marked, 3.1415927f);
  EXPECT_TRUE(test::Near(reversed.At(80, 75), 0xFF0000, 40));
}

TEST(LightRenderTest, LightsBrightenPulseAndBlend) {
  const gfx::Pixels plain = Frame({}, Wavy, 2.0f);
  // The picture light pulses: brighter than the picture, and not the same from frame to frame.
  auto light = std::make_unique<QX_LightFX>();
  light->Intensity.SetValue(80);
  const auto frames = Frames(One(std::move(light)), Wavy, {2.0f, 2.3f});
  ASSERT_EQ(frames.size(), 2u);
  test::SavePng(frames[0], "light_pulse");
  auto brightness = [](const gfx::Pixels& p) {
    double sum = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
    return sum / (p.rgba.size() / 4);
  };
  EXPECT_GT(brightness(frames[0]), brightness(plain) + 5);
  EXPECT_GT(test::MeanDifference(frames[0], frames[1]), 1.0);

  // A blend mode beyond the four keeps the blend the light effect last drew, normal on a fresh one.
  auto lightWith = [](int32_t mode) {
    auto second = std::make_unique<QX_LightFX_II>();
    second->BlendMode.SetValue(mode);
    second->LightColor.SetValue(0x00FF4000);
    second->Intensity.SetValue(60);
    return second;
  };
  EXPECT_LT(test::MeanDifference(Frame(One(lightWith(4)), Wavy, 2.0f), Frame(One(lightWith(0)), Wavy, 2.0f)),
            0.2);

  // A blue light over the scene with each blend, read from the picture or from the captured scene.
  for (int32_t blend : {0, 1, 2, 3}) {
    for (int32_t fxMode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "blend " << blend << ", FXMode " << fxMode);
      auto second = std::make_unique<QX_LightFX_II>();
      second->BlendMode.SetValue(blend);
      second->LightColor.SetValue(0x00FF4000);
      second->Intensity.SetValue(60);
      second->FXMode.SetValue(fxMode);
      const gfx::Pixels lit = Frame(One(std::move(second)), Wavy, 2.0f);
      if (fxMode == 0) test::SavePng(lit, "light_blend_" + std::to_string(blend));
      double blueGain = 0, redChange = 0;
      for (size_t i = 0; i < lit.rgba.size(); i += 4) {
        blueGain += lit.rgba[i + 2] - plain.rgba[i + 2];
        redChange += std::abs(lit.rgba[i] - plain.rgba[i]);
      }
      blueGain /= lit.rgba.size() / 4;
      EXPECT_GT(blueGain, 10.0);
      // Sum, screen and dodge only ever brighten: the picture under the light stays (red barely moves).
      if (blend != 0) {
        EXPECT_LT(redChange / (lit.rgba.size() / 4), 12.0);
      }
    }
  }
}

TEST(EffectFadeRenderTest, EffectsGrowWithTheirTimelinesFadeIn) {
  const gfx::Pixels plain = Frame({}, Wavy, 3.0f);
  auto wave = std::make_unique<QX_RadialWaveFX>();
  wave->Amplitude.SetValue(300);
  wave->Timeline().mode.SetValue(1);
  wave->Timeline().fadeInTime.SetValue(400);
  wave->Timeline().shownDuration.min.SetValue(1000);
  wave->Timeline().shownDuration.max.SetValue(1000);
  const auto frames = Frames(One(std::move(wave)), Wavy, {0.3f, 3.5f});
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_LT(test::MeanDifference(frames[0], plain) * 3, test::MeanDifference(frames[1], plain));
}

TEST(OddValuesRenderTest, NeverAMagentaScreenOrALostPicture) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QX_FX_Constructor>()> make;
  };
  const Case cases[] = {
      {"rotation with aspect 0", [] { return std::make_unique<QX_RotationFX>(); }},
      {"rotation at speed 10^6",
       [] {
         auto e = std::make_unique<QX_RotationFX>();
         e->Speed.SetValue(1000000);
         return e;
       }},
      {"fire in a zero-size quad", [] { return std::make_unique<QX_FireFX>(); }},
      {"fire with span 0 at speed 10^6",
       [] {
         auto e = std::make_unique<QX_FireFX>();
         SetQuad(*e, 0, 0, 160, 90);
         e->TextureSpan.SetValue(0);
         e->Speed.SetValue(1000000);
         return e;
       }},
      {"clouds in a zero-size quad at speed 10^6",
       [] {
         auto e = std::make_unique<QX_CloudFX>();
         e->Speed.SetValue(1000000);
         e->FXMode.SetValue(1);
         return e;
       }},
      {"radial wave centred far outside at speed 10^6",
       [] {
         auto e = std::make_unique<QX_RadialWaveFX>();
         e->Center.value = {1e7f, -1e7f, 0};
         e->Speed.SetValue(1000000);
         e->RingScale.SetValue(0);
         return e;
       }},
      {"expand centred far outside, speed 0",
       [] {
         auto e = std::make_unique<QX_ExpandFX>();
         e->Center.value = {-1e8f, 1e8f, 0};
         e->Speed.SetValue(0);
         return e;
       }},
      {"bend far outside at speed 10^6",
       [] {
         auto e = std::make_unique<QX_BendFX>();
         e->Center.value = {1e7f, 1e7f, 0};
         e->Bend1.SetValue(1000000);
         e->BendAmount.SetValue(1000000);
         e->BendMode.SetValue(1);
         e->Speed.SetValue(1000000);
         e->FXMode.SetValue(1);
         return e;
       }},
      {"move at speed 10^6 with noise",
       [] {
         auto e = std::make_unique<QX_MoveFX>();
         e->Speed.SetValue(1000000);
         e->MoveMode.SetValue(1);
         return e;
       }},
      {"flickering light at speed 10^6",
       [] {
         auto e = std::make_unique<QX_LightFX>();
         e->Speed.SetValue(1000000);
         e->LightMode.SetValue(2);
         return e;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gfx::Pixels frame = Frame(One(c.make()), Wavy, 1.0f);
    ASSERT_FALSE(frame.rgba.empty());
    EXPECT_FALSE(HasMagenta(frame));
    size_t dark = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
      if (frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2] < 20) ++dark;
    EXPECT_LT(dark, frame.rgba.size() / 4 / 20) << "the picture is lost";
  }
}

// ---- the flame scene ----

// zoom: 0 for no camera, else the camera's zoom in percent, moving over the picture.
std::function<std::shared_ptr<QX_2D_Light>()> FlameScene(int32_t showFire, int32_t showHaze,
                                                         uint32_t fireOffset = 0, uint32_t zoom = 0) {
  return [=] {
    auto scene = std::make_shared<QX_FlameLight>();
    if (zoom != 0) {
      scene->Camera.Enabled = 1;
      scene->Camera.Zoom = zoom;
    }
    scene->ShowFire.value = showFire;
    scene->ShowHaze.value = showHaze;
    scene->FireOffset.value = fireOffset;
    // The haze bends by a fraction of the picture: strong enough to see on this small one.
    scene->HazeStrength.SetValue(400);
    return scene;
  };
}

TEST(FlameLightRenderTest, FlamesBurnAtTheFootAndTheHazeShimmersWhenOn) {
  const auto plain = Frames({}, Wavy, {2.0f, 2.4f});
  ASSERT_EQ(plain.size(), 2u);
  // Mean difference over rows [y0, y1).
  auto rows = [](const gfx::Pixels& a, const gfx::Pixels& b, uint32_t y0, uint32_t y1) {
    double sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c) sum += std::abs(Channel(a, x, y, c) - Channel(b, x, y, c));
    return sum / ((y1 - y0) * kW * 3);
  };

  // Flames without haze: the lowest rows change, the top third (above the flames) stays as it is.
  auto frames = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 0));
  test::SavePng(frames[0], "flame_scene_fire");
  EXPECT_GT(rows(frames[0], plain[0], 70, 90), 15.0);
  EXPECT_LT(rows(frames[0], plain[0], 0, 28), 0.5);
  EXPECT_GT(rows(frames[0], frames[1], 60, 90), 2.0) << "the flames move";

  // The haze alone (and any nonzero ShowHaze) bends the picture everywhere, most low down, and moves.
  for (int32_t haze : {1, 2}) {
    SCOPED_TRACE(haze);
    frames = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(0, haze));
    if (haze == 1) test::SavePng(frames[0], "flame_scene_haze");
    EXPECT_GT(rows(frames[0], plain[0], 60, 90), 1.0);
    EXPECT_GT(rows(frames[0], frames[1], 0, 90), 0.5);
    EXPECT_LT(rows(frames[0], plain[0], 0, 10), rows(frames[0], plain[0], 60, 90));
  }
  frames = Frames({}, Wavy, {2.0f}, FlameScene(0, 0));
  EXPECT_LT(test::MeanDifference(frames[0], plain[0]), 0.2);
  frames = Frames({}, Wavy, {2.0f}, FlameScene(1, 1));
  test::SavePng(frames[0], "flame_scene");
  EXPECT_FALSE(HasMagenta(frames[0]));
}

TEST(FlameLightRenderTest, TheHazeAlsoBendsTheSlidesObjects) {
  // A waves-free slide whose only object is a light drawn over the picture: the haze redraws it too.
  auto light = [] {
    auto second = std::make_unique<QX_LightFX_II>();
    second->LightColor.SetValue(0x000000FF);
    second->Intensity.SetValue(50);
    return second;
  };
  const auto lit = Frames(One(light()), Wavy, {2.0f}, FlameScene(0, 0));
  const auto hazy = Frames(One(light()), Wavy, {2.0f}, FlameScene(0, 1));
  ASSERT_EQ(hazy.size(), 1u);
  // Red came from the light: still there under the haze, but moved about.
  double red = 0;
  for (size_t i = 0; i < hazy[0].rgba.size(); i += 4) red += hazy[0].rgba[i];
  EXPECT_GT(red / (hazy[0].rgba.size() / 4), 150.0);
  EXPECT_GT(test::MeanDifference(hazy[0], lit[0]), 0.5);
}

TEST(FlameLightRenderTest, TheBandDrawnWithItsPictureLooksLikeFlamesLaidOverIt) {
  // The band's flames drawn in one pass with the picture, laid over the drawn picture, and worked out
  // at full resolution; with the band at the picture's foot and reaching below it.
  for (uint32_t offset : {0u, 40u}) {
    SCOPED_TRACE(offset);
    const auto together = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 0, offset));
    std::vector<gfx::Pixels> over, full;
    {
      WithoutTechniques laidOver(92, {"AsEffectWithPicture"});
      over = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 0, offset));
    }
    {
      WithoutTechniques fullResolution(92, {"AsEffectHeat", "AsEffectOver", "AsEffectWithPicture"});
      full = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 0, offset));
    }
    const auto plain = Frames({}, Wavy, {2.0f});
    ASSERT_EQ(together.size(), 2u);
    ASSERT_EQ(over.size(), 2u);
    ASSERT_EQ(full.size(), 2u);
    if (offset == 0) {
      test::SavePng(together[0], "flame_scene_band_half_resolution");
      test::SavePng(full[0], "flame_scene_band_full_resolution");
    }
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_LE(MaxDifference(together[i], over[i]), 2);
      const double flames = test::MeanDifference(full[i], plain[0]);
      EXPECT_GT(flames, 2.0) << "the flames burn";
      EXPECT_LT(BlockDifference(together[i], full[i], 4), 0.2 * flames);
    }
  }
}

TEST(FlameLightRenderTest, TheHazeOnItsGridBendsAsThePerPixelHaze) {
  const auto grid = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 1));
  std::vector<gfx::Pixels> perPixel;
  {
    WithoutTechniques everyPixel(63, {"BumpmapDistortGrid", "BumpmapDistortGridFlames"});
    perPixel = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 1));
  }
  const auto unbent = Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(1, 0));
  ASSERT_EQ(grid.size(), 2u);
  ASSERT_EQ(perPixel.size(), 2u);
  ASSERT_EQ(unbent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // This haze bends by several pixels from one pixel to the next, far more than a slide's: the
    // grid carries the most of it, and a grid that bent nothing, or the wrong way, would be far off.
    const double bend = test::MeanDifference(perPixel[i], unbent[i]);
    EXPECT_GT(bend, 1.0) << "the haze bends the scene";
    EXPECT_LT(test::MeanDifference(grid[i], perPixel[i]), 0.2 * bend);
  }
}

TEST(FlameLightRenderTest, WithoutObjectsTheHazeBendsThePictureAndFlamesAsTheCapturedScene) {
  // Nothing over the background: the haze reads the picture and the flames' target straight through
  // its bend, in one pass; the captured scene bent on the same grid is the reference. With the band at
  // the picture's foot and reaching below it, with the haze alone, and under a zoomed camera that shows
  // only part of the band (the flames are then worked out for that part alone).
  struct Case {
    int32_t fire;
    uint32_t offset, zoom;
  };
  for (const Case c : {Case{1, 0, 0}, Case{1, 40, 0}, Case{0, 0, 0}, Case{1, 0, 160}}) {
    SCOPED_TRACE(testing::Message() << "fire " << c.fire << " offset " << c.offset << " zoom " << c.zoom);
    // The camera picks its path at random: every run starts from the same state.
    auto run = [&](int32_t haze) {
      SeedRandom(1);
      return Frames({}, Wavy, {2.0f, 2.4f}, FlameScene(c.fire, haze, c.offset, c.zoom));
    };
    const auto direct = run(1);
    std::vector<gfx::Pixels> captured;
    {
      WithoutTechniques withCapture(63, {"BumpmapDistortGridFlames"});
      captured = run(1);
    }
    const auto unbent = run(0);
    ASSERT_EQ(direct.size(), 2u);
    ASSERT_EQ(captured.size(), 2u);
    ASSERT_EQ(unbent.size(), 2u);
    if (c.fire == 1 && c.offset == 0)
      test::SavePng(direct[0], c.zoom == 0 ? "flame_scene_haze_without_capture" : "flame_scene_haze_zoomed");
    for (size_t i = 0; i < 2; ++i) {
      const double bend = test::MeanDifference(captured[i], unbent[i]);
      EXPECT_GT(bend, 1.0) << "the haze bends the scene";
      EXPECT_FALSE(HasMagenta(direct[i]));
      // The picture and the flames are filtered once instead of twice (into the capture, then out of
      // it): on this small picture under a haze far stronger than a slide's, a little apart at the
      // flames' edges; a bend in the wrong place, or flames missing or misplaced, would be far off.
      EXPECT_LT(test::MeanDifference(direct[i], captured[i]), 0.15 * bend);
      EXPECT_LE(MaxDifference(direct[i], captured[i]), 64);
    }
  }
}

}  // namespace
}  // namespace gk
