// Particle generators. Per kind, the CPU cost of one frame of about 10,000 particles: every particle
// advanced by its kind's rule and written into its batches (no device). And one show frame on a
// 1920 x 1080 headless device: three fireworks and a storm of three lightning bolts over a picture,
// advanced, drawn through their masks, presented.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/QX_DocResManager.h"
#include "params/Random.h"
#include "particles/QX_ParticlesObj.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_Firework.h"
#include "particles/generators/QX_LightningGN.h"
#include "particles/generators/QX_RadialRays.h"
#include "particles/generators/QX_Smoke.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"
#include "scene/DeviceResources.h"
#include "scene/QX_2D_Light.h"
#include "scene/SceneContext.h"
#include "scene/SceneLayout.h"
#include "scene/ShowContext.h"
#include "scene/ViewState.h"
#include "support/SlideRenderRig.h"

namespace {

using namespace gk;

constexpr uint32_t kParticles = 10000;

// Lays index i on a grid of 200 columns 9 px apart and rows 20 px apart; for example i = 401 gives
// (9, 40, 0), and the last of 10,000 dots, i = 9999, gives (1791, 980, 0), inside the 1920 × 1080
// picture.
Vector3 Spot(uint32_t i) {
  return {static_cast<float>(i % 200) * 9.0f, static_cast<float>(i / 200) * 20.0f, 0};
}

// A generator and how many particles one of its frames moves and writes.
struct Made {
  // The render object that the frames advance; its Owner() is the generator it was made from.
  std::unique_ptr<QX_ABObj> object;
  // The count that the per-particle figure divides by; zero until the kind sets it.
  size_t particles = 0;
};

struct Kind {
  const char* name;
  // Called once per benchmark run, after SeedRandom, so each run of a kind starts from the same
  // particles.
  std::function<Made()> make;
};

template <class T>
T& Owner(Made& made) {
  // Precondition: T must be the real type of the owner, since the cast is unchecked. The sparks
  // and puffs below go into this owner, not into the local generator that was configured.
  return static_cast<T&>(made.object->Owner());
}

const std::vector<Kind>& Kinds() {
  // Built once; benchmarks pick entries by position (DenseRange(0, 6) below covers all seven), so
  // adding an entry needs that range widened.
  static const std::vector<Kind> kinds = {
      {"bling",
       [] {
         QX_Bling bling;
         bling.GrowTime.SetValue(50);
         bling.ShrinkTime.SetValue(100);
         bling.LifeSpeed.SetValue(50);
         bling.SpinSpeed.SetValue(25);
         bling.DotSize.value = 20;
         for (uint32_t i = 0; i < kParticles; ++i) bling.Dots.push_back(StoredPoint(Spot(i)));
         return Made{bling.CreateRenderObject(), kParticles};
       }},
      {"twinkling stars",
       [] {
         QX_TwinklingStars stars;
         stars.DotSize.value = 8;
         for (uint32_t i = 0; i < kParticles; ++i) stars.Dots.push_back(StoredPoint(Spot(i)));
         return Made{stars.CreateRenderObject(), kParticles};
       }},
      {"custom air brush (frames, dots rewritten)",
       [] {
         QX_CustomAirBrush brush;
         brush.DotSize.value = 8;
         brush.AnimSpeed.SetValue(100);
         for (uint32_t i = 0; i < kParticles; ++i) brush.Dots.push_back(StoredPoint(Spot(i)));
         return Made{brush.CreateRenderObject(), kParticles};
       }},
      {"firework (sparks)",
       [] {
         QX_FireworkSimple firework;
         firework.ShellSize.value = 6;
         firework.GeneratorSpeed.SetValue(50);
         Made made{firework.CreateRenderObject(), kParticles};
         auto& f = Owner<QX_FireworkSimple>(made);
         // Each spark carries four processes, so a frame runs four process steps per particle on
         // top of drawing it.
         for (uint32_t i = 0; i < kParticles; ++i) {
           ProcessParticle spark = StoredPoint({960, 540, 0});
           spark.processes.push_back(std::make_unique<PLifeConst>(1e-6f));
           spark.processes.push_back(std::make_unique<PSteady>(kChannelAlpha, 0.0f, 1.0f, -1e-6f));
           spark.processes.push_back(std::make_unique<PSteady>(kChannelSize, 0.0f, 1.0f, 1e-6f));
           spark.processes.push_back(std::make_unique<PKinetic>(RandomVector(20), Vector3{}));
           f.Sparks().push_back(std::move(spark));
         }
         return made;
       }},
      {"smoke (puffs)",
       [] {
         QX_Smoke smoke;
         smoke.OriginLife.SetValue(1000000);
         smoke.PuffSize.value = 60;
         smoke.GeneratorSpeed.SetValue(50);
         Made made{smoke.CreateRenderObject(), kParticles};
         auto& s = Owner<QX_Smoke>(made);
         // NewPuff is called on the owner, so each puff is made with the settings that the object
         // was created from.
         for (uint32_t i = 0; i < kParticles; ++i) s.Puffs.push_back(s.NewPuff());
         return made;
       }},
      {"radial rays",
       [] {
         QX_RadialRays rays;
         // The ray count equals kParticles so that the per-particle figure counts rays.
         rays.RayCount.value = kParticles;
         rays.RayLength.value = 500;
         rays.RayWidth.value = 4;
         rays.Randomize.value = 1;
         rays.Uniformity.SetValue(50);
         rays.RotationSpeed.SetValue(10);
         return Made{rays.CreateRenderObject(), kParticles};
       }},
      {"lightning (segments)",
       [] {
         QX_LightningGN lightning;
         lightning.Start.value = {100, 0, 0};
         lightning.End.value = {1800, 1000, 0};
         lightning.Generations.value = 11;
         lightning.Jaggedness.SetValue(40);
         lightning.Branches1.value = 4;
         lightning.Branches2.value = 4;
         lightning.Branches3.value = 4;
         lightning.BranchLength.SetValue(40);
         lightning.CoreWidth.value = 4;
         lightning.GlowWidth.value = 20;
         lightning.Flicker.SetValue(30);
         // A bolt's segment count is known only once it has been built, so the object is advanced
         // once here, outside the timed loop, and counts[1] is read after that.
         Made made{lightning.CreateRenderObject(), 0};
         made.object->Advance(0.01f);
         made.particles = static_cast<QX_ParticlesObj&>(*made.object).counts[1];
         return made;
       }},
  };
  return kinds;
}

// One frame of a kind: its particles advance and are written into its batches. Rays are rebuilt as they
// are when drawn; a custom brush's dots are written again, as a brush that changes frames would.
void BM_GeneratorUpdateAndFill(benchmark::State& state) {
  // range(0) indexes Kinds(), from 0 for bling to 6 for lightning.
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  // The context and scope are declared before `made`, so the object is destroyed while its context
  // is still current.
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  SeedRandom(1);
  Made made = kind.make();
  state.SetLabel(std::string(kind.name) + ", " + std::to_string(made.particles) + " particles");
  auto& object = static_cast<QX_ParticlesObj&>(*made.object);
  // dynamic_cast yields null for every other kind, so only rays and the custom brush do their
  // extra step each frame.
  auto* rays = dynamic_cast<QX_RadialRays*>(&made.object->Owner());
  auto* brush = dynamic_cast<QX_CustomAirBrush*>(&made.object->Owner());
  float t = 0;
  for (auto _ : state) {
    // Advance receives the running time, growing by one frame at 30 frames a second, not the step
    // itself.
    t += 1.0f / 30.0f;
    made.object->Advance(t);
    if (rays) rays->BuildRays(object);
    if (brush) brush->WriteDots();
    benchmark::DoNotOptimize(object.batches[0].Vertices());
  }
  // Rate inverted: particles per second turned into seconds per particle; for example 1,000
  // iterations of 10,000 particles in 2 s give 5e6 per second, shown as 200 ns per particle.
  state.counters["per_particle"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(made.particles),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeneratorUpdateAndFill)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// A 1920 x 1080 night slide: three fireworks launching continuously (about 1,500 shells and sparks
// each) and three lightning bolts, each object drawn through its mask pair and laid over the scene.
void BM_FireworksAndLightningFrame(benchmark::State& state) {
  // A headless device that cannot be made skips the benchmark with its error.
  test::SlideRenderRig rig(1920, 1080);
  if (!rig.Ok()) return state.SkipWithError(rig.error.c_str());
  const ResourceKey picture{u"C:\\night.png", 1}, spark{u"C:\\spark.png", 2};
  // Opaque everywhere; the low byte rises by one every 20 rows, from 0 at the top to 53 at row
  // 1079.
  rig.FileImage(picture, test::Png(1920, 1080, [](uint32_t, uint32_t y) { return 0xFF000000u | (y / 20); }));
  // A round white spark: alpha is 1 − d²/256 from the centre (15.5, 15.5), so it fades to nothing
  // 16 px out; pixel (15, 15) gets 254 and corner (0, 0), with d² = 480.5, is clamped to 0.
  rig.FileImage(spark, test::Png(32, 32, [](uint32_t x, uint32_t y) {
                  const float dx = x - 15.5f, dy = y - 15.5f;
                  const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 256.0f);
                  return (static_cast<uint32_t>(a * 255) << 24) | 0xFFFFFFu;
                }));
  rig.Open(picture);
  // Made current before any object is added, since Add and Draw both run with this context.
  ShowContext show;  // its picture is 1920 x 1080
  ShowScope current(show);
  SeedRandom(1);

  for (int k = 0; k < 3; ++k) {
    QX_FireworkSimple firework;
    firework.Images.push_back(QX_ImageFileLink(spark));
    firework.ShellCount.value = 20;
    firework.ShellSize.value = 8;
    firework.LaunchSpeed.SetValue(50);
    firework.GlowScale.SetValue(75);
    firework.Emitting.value = 1;
    firework.EmitRate.SetValue(30);
    firework.LifeTime.SetValue(60);
    firework.EmitSpeed.SetValue(20);
    firework.GeneratorSpeed.SetValue(50);
    // The emitters stand at x = 480, 960 and 1440.
    firework.EmitterPosition.value = {480.0f + 480 * k, 400, 0};
    firework.Colour1.value = 0x0080E0FF;
    firework.Colour2.value = 0x002060FF;
    rig.Add(firework);
  }
  for (int k = 0; k < 3; ++k) {
    QX_LightningGN lightning;
    // The bolts start at x = 300, 900 and 1500 and end at x = 400, 950 and 1500, 900 px lower.
    lightning.Start.value = {300.0f + 600 * k, 0, 0};
    lightning.End.value = {400.0f + 550 * k, 900, 0};
    lightning.Generations.value = 7;
    lightning.Jaggedness.SetValue(40);
    lightning.Branches1.value = 3;
    lightning.Branches2.value = 3;
    lightning.Branches3.value = 2;
    lightning.BranchLength.SetValue(40);
    lightning.CoreWidth.value = 5;
    lightning.GlowWidth.value = 30;
    lightning.Flicker.SetValue(30);
    // Each bolt gets its own Seed (10, 11, 12).
    lightning.Seed.value = 10 + k;
    rig.Add(lightning);
  }
  float t = 0;
  // 45 untimed frames are 1.5 s of show time.
  for (int k = 0; k < 45; ++k) rig.Draw(t += 1.0f / 30.0f);  // the fireworks reach their steady state
  // The timed frames carry on from the same running time, so they measure the steady state.
  for (auto _ : state) rig.Draw(t += 1.0f / 30.0f);
  size_t particles = 0;
  // Sums counts[0] of all six objects as they stand after the last timed frame.
  for (auto& object : rig.objects) particles += static_cast<QX_ParticlesObj&>(*object).counts[0];
  state.counters["particles"] = static_cast<double>(particles);
}
BENCHMARK(BM_FireworksAndLightningFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
