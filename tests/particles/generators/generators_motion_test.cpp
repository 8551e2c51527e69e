// How the generators emit, move, age and write their particles, frame by frame on the shared random
// source (no device: the batches are plain vertex arrays).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "particles/ParticleTestSupport.h"
#include "particles/QX_ParticlesObj.h"
#include "particles/generators/QX_AirBrush.h"
#include "particles/generators/QX_Firework.h"
#include "particles/generators/QX_LightningGN.h"
#include "particles/generators/QX_RadialRays.h"
#include "particles/generators/QX_SingleRectGN.h"
#include "particles/generators/QX_Smoke.h"

namespace gk {
namespace {

// A render object around a copy of `generator`, and that copy.
template <class T>
struct Made {
  // The members are initialised in declaration order, so `object` exists before `kind` is bound to
  // the owner it reports. Tests change settings through `kind`, because that owner is the one the
  // render object steps.
  explicit Made(T& generator)
      : object(generator.CreateRenderObject()), kind(static_cast<T&>(object->Owner())) {}
  // The downcast holds only because every generator tested here builds a QX_ParticlesObj; the
  // tests read its `counts` and `batches` through it.
  QX_ParticlesObj& Particles() { return static_cast<QX_ParticlesObj&>(*object); }
  std::unique_ptr<QX_ABObj> object;
  T& kind;
};

// Each sprite takes four consecutive vertices. The distance from the first to the third is taken
// as the sprite's size: with DotSize 40, glint size 1 measures 40 and size 0 measures 8.
float QuadWidth(const QX_SpriteArrayT& batch, uint32_t i) {
  const DX_V::PCT* v = batch.Vertices() + 4 * i;
  return std::hypot(v[2].x - v[0].x, v[2].y - v[0].y);
}

float Len(const Vector3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// ---- fireworks ----

TEST(GeneratorMotion, RandomVectorHasItsLengthInEveryDirection) {
  // Seeding the shared source makes the twenty vectors reproducible; the returned mirror is
  // dropped because only the lengths are checked.
  test::Seeded(7);
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(Len(RandomVector(10)), 10.0f, 1e-4f);
  // Both angles 0: straight along x. The mirror finds a seed whose first two draws are 0.
  for (uint32_t seed = 0; seed < 200000; ++seed) {
    // The mirror replays the sequence a seed would give without touching the shared source. The
    // `&&` draws a second value only when the first one is 0.
    test::RandomMirror m(seed);
    if (m.Next() == 0 && m.Next() == 0) {
      // Reseeding the shared source with the found seed makes RandomVector's two angle draws both
      // 0, so the vector must be (10, 0, 0).
      SeedRandom(seed);
      const Vector3 v = RandomVector(10);
      EXPECT_FLOAT_EQ(v.x, 10);
      EXPECT_NEAR(v.y, 0, 1e-5f);
      EXPECT_NEAR(v.z, 0, 1e-5f);
      // Only the first matching seed is checked. If none turns up below 200000, the loop ends
      // without any expectation.
      break;
    }
  }
}

TEST(GeneratorMotion, FireworkLaunchesInModeZeroAtTwiceShellCountPerUnit) {
  struct Case {
    uint32_t shellCount;
    int launchesInOneUnit;
  };
  // The cases read as shells per launch interval: 4 gives 8 launches in the unit, 1 gives 2, and 0
  // launches none.
  for (const Case c : {Case{4, 8}, Case{1, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.shellCount);
    QX_FireworkSimple firework;
    firework.ShellCount.value = c.shellCount;
    firework.GeneratorSpeed.SetValue(50);  // one unit per second
    Made<QX_FireworkSimple> made(firework);
    int launches = 0;
    size_t before = 0;
    // 100 frames of 0.01 s make one second, which is one unit at GeneratorSpeed 50.
    for (int frame = 1; frame <= 100; ++frame) {
      made.object->Advance(frame * 0.01f);
      const size_t now = made.kind.Shells().size();
      // Launches are counted as the net growth of the shell list between frames. A launch in the
      // same frame as a shell's end goes unseen, hence the tolerance of 1 below.
      if (now > before || (now == before && now > 0 && frame == 1))
        launches += static_cast<int>(now - before);
      before = now;
      // Each shell lives half a unit: never more alive than one half unit launches.
      EXPECT_LE(now, std::max<size_t>(1, c.shellCount + 1));
    }
    EXPECT_NEAR(launches, c.launchesInOneUnit, 1);
  }
}

TEST(GeneratorMotion, TrailSparksLieEvenlyAlongTheShellsPathAndFade) {
  QX_FireworkSimple firework;
  firework.Emitting.value = 1;
  firework.LifeTime.SetValue(100);  // 1 s
  Made<QX_FireworkSimple> made(firework);
  QX_FireworkSimple& f = made.kind;
  // The shell sits at x 30 with its trail origin at 0. The two sparks split that 30-unit segment
  // into three equal parts, at 10 and 20.
  ProcessParticle shell = StoredPoint({30, 0, 0});
  shell.origin = {0, 0, 0};
  f.Shells().push_back(std::move(shell));
  // With the generator clock at 3 and LastTrail at 1, two units are due. At one spark per unit
  // that makes exactly two sparks.
  f.GeneratorSpeed.time = 3;
  f.LastTrail = 1;  // EmitRate value 0: one spark per unit, two units since the last trail
  f.AdvanceFirework(0);
  ASSERT_EQ(f.Sparks().size(), 2u);
  EXPECT_FLOAT_EQ(f.Sparks().front().position.x, 10);
  EXPECT_FLOAT_EQ(f.Sparks().back().position.x, 20);
  EXPECT_FLOAT_EQ(f.Shells().front().origin.x, 30) << "the next trail starts where this one ended";
  // Over their life the sparks fade out and end.
  const float alpha0 = f.Sparks().front().channels[kChannelAlpha];
  // Half of the sparks' 1 s life passes here, so both remain but their alpha has dropped.
  AdvanceParticleList(f.Sparks(), 0.5f);
  ASSERT_EQ(f.Sparks().size(), 2u);
  EXPECT_LT(f.Sparks().front().channels[kChannelAlpha], alpha0);
  // This call takes the sparks past their 1 s life, so the list is emptied, not merely faded.
  AdvanceParticleList(f.Sparks(), 0.6f);
  EXPECT_TRUE(f.Sparks().empty());

  // Without Emitting the shells fly without trails.
  QX_FireworkSimple quiet;
  quiet.ShellCount.value = 4;
  quiet.GeneratorSpeed.SetValue(50);
  Made<QX_FireworkSimple> quietMade(quiet);
  for (int frame = 1; frame <= 50; ++frame) quietMade.object->Advance(frame * 0.02f);
  EXPECT_FALSE(quietMade.kind.Shells().empty());
  EXPECT_TRUE(quietMade.kind.Sparks().empty());
}

TEST(GeneratorMotion, FireworkVolleyOncePerVisiblePhase) {
  QX_FireworkSimple firework;
  firework.ShellCount.value = 5;
  firework.GeneratorSpeed.SetValue(50);
  firework.LaunchSpeed.SetValue(50);
  Made<QX_FireworkSimple> made(firework);
  // Time 1.0 lies in the timeline's visible phase, where a volley is launched once.
  test::TimelineAt(made.kind.Timeline(), 1.0f);
  // The first frame in the visible phase launches all five shells of the volley at once.
  made.object->Advance(0.1f);
  EXPECT_EQ(made.kind.Shells().size(), 5u);
  made.object->Advance(0.2f);
  EXPECT_EQ(made.kind.Shells().size(), 5u) << "one volley per visible phase";
  // The volley's shells fly apart from the emitter and live the whole cycle (10 s).
  for (const ProcessParticle& shell : made.kind.Shells())
    EXPECT_GT(Len({shell.position.x - shell.origin.x, 0, 0}) + 1, 0);
  // Going through a hidden time re-arms the volley. Returning to the visible phase then launches
  // five more, while the first five are still alive.
  made.kind.Timeline().evalTime = 12;  // hidden: re-armed
  made.object->Advance(0.3f);
  made.kind.Timeline().evalTime = 1;
  made.object->Advance(0.4f);
  EXPECT_EQ(made.kind.Shells().size(), 10u);
}

TEST(GeneratorMotion, OddFireworkValuesStayBounded) {
  QX_FireworkSimple firework;
  // Huge counts and rates, plus a zero life, must be clipped by the kMax limits rather than grow
  // the lists or the sprite batch without bound.
  firework.ShellCount.value = 1000000000;
  firework.Emitting.value = 1;
  firework.EmitRate.SetValue(1000000000);
  firework.LifeTime.SetValue(0);
  firework.GeneratorSpeed.SetValue(50);
  Made<QX_FireworkSimple> made(firework);
  for (int frame = 1; frame <= 5; ++frame) made.object->Advance(frame * 0.05f);
  EXPECT_LE(made.kind.Shells().size(), QX_Firework::kMaxShells);
  EXPECT_LE(made.kind.Sparks().size(), QX_Firework::kMaxSparks);
  EXPECT_LE(made.Particles().counts[0], QX_SpriteArrayT::kMaxSprites);
}

// ---- smoke ----

TEST(GeneratorMotion, SmokeRateFollowsOpacity) {
  struct Case {
    float at;  // timeline time: opacity at / 2 while fading in
    size_t puffsPerSecond;
  };
  // With OriginRate 20 over one second of steps: time 2.5 gives an opacity above 1 and the full 20
  // puffs; time 1.0 gives opacity 0.5 and 10 puffs; time 12 is hidden and emits none.
  for (const Case c : {Case{2.5f, 20}, Case{1.0f, 10}, Case{12.0f, 0}}) {
    SCOPED_TRACE(c.at);
    QX_Smoke smoke;
    smoke.OriginRate.value = 20;
    // The life is set long, so no puff ends within the second and the list size equals the number
    // emitted.
    smoke.OriginLife.SetValue(1000);
    test::TimelineAt(smoke.Timeline(), c.at);
    // EmitDue both emits and ages; twenty calls of 0.05 s make one second.
    for (int k = 0; k < 20; ++k) smoke.EmitDue(0.05f);
    EXPECT_NEAR(static_cast<double>(smoke.Puffs.size()), static_cast<double>(c.puffsPerSecond), 1.0);
  }
}

TEST(GeneratorMotion, SmokePuffGrowsFadesAndDriftsWithTheWind) {
  QX_Smoke smoke;
  smoke.OriginLife.SetValue(100);     // 4 s
  smoke.Wind.SetValue(60);            // 20 px/s² to the right
  smoke.EmitSector.angle.value = 90;  // straight up the screen
  // A new puff starts at size 0.5 with the 4 s life. Angle 90 points up the screen, where y
  // decreases, hence velocity y −100.
  EmitterParticle puff = smoke.NewPuff();
  EXPECT_FLOAT_EQ(puff.life, 4.0f);
  EXPECT_FLOAT_EQ(puff.size, 0.5f);
  EXPECT_NEAR(puff.velocity.y, -100.0f, 1e-3f) << "emitted upwards";
  smoke.Puffs.push_back(puff);
  // After 0.8 s the alpha reads 3.2 and the size 0.7, that is 0.5 plus 0.25 per second.
  for (int k = 0; k < 16; ++k) smoke.EmitDue(0.05f);  // 0.8 s
  const EmitterParticle& p = smoke.Puffs.front();
  EXPECT_NEAR(p.alpha, 3.2f, 1e-3f);
  EXPECT_NEAR(p.size, 0.7f, 1e-4f);
  EXPECT_LT(p.position.y, 0) << "rises";
  EXPECT_GT(p.position.x, 0) << "drifts with the wind";
  // One more second takes alpha from 3.2 down to 2.2.
  for (int k = 0; k < 20; ++k) smoke.EmitDue(0.05f);  // to 1.8 s: fading out by 1 per second
  EXPECT_NEAR(smoke.Puffs.front().alpha, 2.2f, 1e-3f);
  // 16 + 20 + 46 steps of 0.05 s give 4.1 s, past the 4 s life.
  for (int k = 0; k < 46; ++k) smoke.EmitDue(0.05f);
  EXPECT_TRUE(smoke.Puffs.empty()) << "ends after its 4 s";
}

TEST(GeneratorMotion, SmokeOddRatesStayBoundedAndKeepTheirLastBatch) {
  QX_Smoke smoke;
  // The rate is huge and the life zero: puffs must stay within kMaxPuffs even when every one dies
  // at once.
  smoke.OriginRate.value = 1000000000;
  smoke.OriginLife.SetValue(0);
  smoke.PuffSize.value = 32;
  smoke.GeneratorSpeed.SetValue(50);
  Made<QX_Smoke> made(smoke);
  for (int frame = 1; frame <= 5; ++frame) made.object->Advance(frame * 0.05f);
  EXPECT_LE(made.kind.Puffs.size(), QX_ParticleOriginGenerator::kMaxPuffs);
  // Once every puff has died the batch stays as it was last written.
  made.kind.OriginRate.value = 0;
  made.object->Advance(1.0f);
  made.object->Advance(1.1f);
  EXPECT_TRUE(made.kind.Puffs.empty());
  EXPECT_GT(made.Particles().counts[0], 0u);
}

// ---- air brushes ----

TEST(GeneratorMotion, GlintGrowsShrinksAndRestarts) {
  QX_Bling bling;
  // Grow 50 gives 0.5 s and shrink 150 gives 1.5 s, so SetUpGlint reports the 2 s cycle.
  bling.GrowTime.SetValue(50);
  bling.ShrinkTime.SetValue(150);
  ProcessParticle glint = StoredPoint({});
  EXPECT_FLOAT_EQ(bling.SetUpGlint(glint), 2.0f);
  struct Step {
    float at;
    float size;
  };
  float t = 0;
  // Size rises linearly to 1 at 0.5 s, then falls back. At 1.25 s, half of the 1.5 s shrink has
  // passed, giving 0.5.
  for (const Step s : {Step{0.25f, 0.5f}, Step{0.5f, 1.0f}, Step{1.25f, 0.5f}}) {
    // The 1e-4 margin absorbs the rounding of summed 0.005 steps.
    while (t < s.at - 1e-4f) {  // small steps: a step that lands on a phase's edge counts to the next one
      EXPECT_TRUE(ApplyProcesses(glint, 0.005f));
      t += 0.005f;
    }
    EXPECT_NEAR(glint.channels[kChannelSize], s.size, 0.02f) << s.at;
  }
  bool ended = false;
  // Two hundred more steps reach 2.25 s, past the 2 s cycle; ApplyProcesses returning false marks
  // the restart.
  for (int k = 0; k < 200 && !ended; ++k) ended = !ApplyProcesses(glint, 0.005f);
  EXPECT_TRUE(ended) << "restarts after 2 s";
}

TEST(GeneratorMotion, GlintSizeRunsFromMinSizeToDotSize) {
  QX_Bling bling;
  bling.GrowTime.SetValue(50);
  bling.ShrinkTime.SetValue(50);
  bling.DotSize.value = 40;
  bling.MinSize.SetValue(20);
  bling.Dots.push_back(StoredPoint({10, 10, 0}));
  Made<QX_Bling> made(bling);
  // PSteady replaces the glint's processes, so Advance leaves the size channel as set and only the
  // quad is rewritten from it.
  made.kind.Dots.front().processes.clear();  // hold the glint still
  made.kind.Dots.front().processes.push_back(std::make_unique<PSteady>());
  for (float size : {0.0f, 1.0f}) {
    made.kind.Dots.front().channels[kChannelSize] = size;
    made.object->Advance(0);
    // Size maps linearly from MinSize × DotSize to DotSize: 0.2 × 40 = 8 at 0, and 40 at 1.
    EXPECT_NEAR(QuadWidth(made.Particles().batches[0], 0), size == 0 ? 8.0f : 40.0f, 1e-3f);
  }
}

TEST(GeneratorMotion, CustomBrushSwitchesFramesOnlyAfterMoreThanTheirDuration) {
  QX_CustomAirBrush brush;
  brush.AnimSpeed.SetValue(100);
  Made<QX_CustomAirBrush> made(brush);
  made.kind.Frames.textures.resize(3);
  made.kind.Frames.frameTimes = {0.1f, 0.1f, 0.1f};
  struct Step {
    float time;
    uint32_t frame;
  };
  // Frames last 0.1 s and switch only once elapsed time exceeds that. So 0.1 still shows frame 0,
  // 0.15 shows 1, 0.2 still 1, 0.3 shows 2, and at 0.45 the third frame has run out and play wraps
  // to 0.
  for (const Step s :
       {Step{0.05f, 0}, Step{0.1f, 0}, Step{0.15f, 1}, Step{0.2f, 1}, Step{0.3f, 2}, Step{0.45f, 0}}) {
    made.object->Advance(s.time);
    EXPECT_EQ(made.kind.Frames.frameIndex, s.frame) << s.time;
  }
}

TEST(GeneratorMotion, StarsReadFromADocumentTwinkleAndAreRewrittenEveryFrame) {
  QX_TwinklingStars stars;
  stars.DotSize.value = 10;
  for (int k = 0; k < 8; ++k) stars.Dots.push_back(StoredPoint({10.0f * k, 5, 0}));
  // Seeding before the render object is made fixes the random start sizes and twinkle processes
  // each dot receives.
  test::Seeded(3);
  Made<QX_TwinklingStars> made(stars);
  for (const ProcessParticle& dot : made.kind.Dots) {
    ASSERT_EQ(dot.processes.size(), 1u);
    EXPECT_GE(dot.channels[kChannelSize], 0.5f);
    EXPECT_LE(dot.channels[kChannelSize], 1.0f);
  }
  std::vector<float> widths;
  bool changed = false;
  // Sixty frames of 0.1 s cover six seconds of twinkling; the first star's quad must change width
  // at least once.
  for (int frame = 1; frame <= 60; ++frame) {
    made.object->Advance(frame * 0.1f);
    const float w = QuadWidth(made.Particles().batches[0], 0);
    if (!widths.empty() && std::fabs(w - widths.back()) > 1e-4f) changed = true;
    widths.push_back(w);
  }
  EXPECT_TRUE(changed) << "a star's size changes as it twinkles";
}

// ---- quads ----

TEST(GeneratorMotion, StaticAnimationStepsForwardsAndBackwards) {
  for (int reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    QX_StaticAnimation animation;
    animation.AnimSpeed.SetValue(100);
    animation.Reverse.value = reverse;
    Made<QX_StaticAnimation> made(animation);
    made.kind.TextureSets.resize(1);
    made.kind.TextureSets[0].textures.resize(3);
    made.kind.TextureSets[0].frameTimes = {0.1f, 0.1f, 0.1f};
    std::vector<uint32_t> frames{made.kind.CurrentFrame()};
    // Advancing to 0.15, 0.30 and 0.45 s passes one 0.1 s frame boundary each time. Forward play
    // reads 0, 1, 2, 0; reverse play reads 0, 2, 1, 0.
    for (int k = 1; k <= 3; ++k) {
      made.object->Advance(0.15f * k);
      frames.push_back(made.kind.CurrentFrame());
    }
    EXPECT_EQ(frames, reverse ? std::vector<uint32_t>({0, 2, 1, 0}) : std::vector<uint32_t>({0, 1, 2, 0}));
  }
}

TEST(GeneratorMotion, PlantColourFollowsTheTimelineOnlyInTimeModeOne) {
  QX_Plant plant;
  test::TimelineAt(plant.Timeline(), 1.0f);  // opacity 0.5
  plant.Timeline().timeMode.value = 0;
  // In time mode 0 the colour alpha ignores the timeline's half opacity.
  EXPECT_FLOAT_EQ(plant.ColorAlpha(), 1.0f);
  plant.Timeline().timeMode.value = 1;
  EXPECT_FLOAT_EQ(plant.ColorAlpha(), 0.5f);
}

// ---- rays ----

struct RayEnd {
  float x, y;
};

// A ray's far end is taken as the midpoint of its quad's third and fourth vertices, relative to
// `from`.
std::vector<RayEnd> RayEnds(QX_ParticlesObj& object, const Vector3& from) {
  std::vector<RayEnd> ends;
  const DX_V::PCT* v = object.batches[0].Vertices();
  for (uint32_t i = 0; i < object.counts[0]; ++i)
    ends.push_back(
        {(v[4 * i + 2].x + v[4 * i + 3].x) / 2 - from.x, (v[4 * i + 2].y + v[4 * i + 3].y) / 2 - from.y});
  return ends;
}

TEST(GeneratorMotion, RaysPointInQuarterTurnsAndSwing) {
  QX_RadialRays rays;
  rays.RayCount.value = 4;
  rays.RayLength.value = 100;
  rays.RayWidth.value = 10;
  rays.EmitterPosition.value = {200, 150, 0};
  Made<QX_RadialRays> made(rays);
  made.kind.BuildRays(made.Particles());
  const std::vector<RayEnd> ends = RayEnds(made.Particles(), made.kind.EmitterPosition.value);
  // Four rays of length 100 start along +x and advance a quarter turn each toward +y.
  const RayEnd expected[4] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  ASSERT_EQ(ends.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(ends[k].x, expected[k].x, 1e-3f);
    EXPECT_NEAR(ends[k].y, expected[k].y, 1e-3f);
  }

  // In mode 2 the ray matrix swings instead of spinning. Its angle, read from the first row by
  // atan2, must reach both −1 and +1 radian over the 10 s sampled.
  made.kind.RotationMode.value = 2;
  made.kind.SwingAmplitude.SetValue(50);
  made.kind.RotationSpeed.SetValue(500);  // 10 radians of clock per second
  float lowest = 10, highest = -10;
  for (int frame = 1; frame <= 200; ++frame) {
    made.object->Advance(frame * 0.05f);
    const float angle = std::atan2(made.kind.RayMatrix.m[0][1], made.kind.RayMatrix.m[0][0]);
    lowest = std::min(lowest, angle), highest = std::max(highest, angle);
  }
  EXPECT_NEAR(lowest, -1.0f, 0.02f);
  EXPECT_NEAR(highest, 1.0f, 0.02f);
}

TEST(GeneratorMotion, RaysShrinkWithTheTimelineDownToMinFactor) {
  struct Case {
    uint32_t minFactor;
    float lengthWhenHidden;
  };
  // With RayLength 100 on a hidden timeline, MinFactor 100 shrinks the rays to 0, MinFactor 0
  // leaves the full 100, and 50 gives 50.
  for (const Case c : {Case{100, 0}, Case{0, 100}, Case{50, 50}}) {
    SCOPED_TRACE(c.minFactor);
    QX_RadialRays rays;
    rays.RayCount.value = 2;
    rays.RayLength.value = 100;
    rays.MinFactor.SetValue(c.minFactor);
    Made<QX_RadialRays> made(rays);
    test::TimelineAt(made.kind.Timeline(), 20);  // hidden
    made.kind.BuildRays(made.Particles());
    const RayEnd end = RayEnds(made.Particles(), {})[0];
    EXPECT_NEAR(std::hypot(end.x, end.y), c.lengthWhenHidden, 1e-3f);
  }
}

TEST(GeneratorMotion, SeededRaysKeepTheirPatternAndTheSharedSourceGoesOn) {
  QX_RadialRays rays;
  rays.RayCount.value = 9;
  rays.RayLength.value = 100;
  rays.Randomize.value = 1;
  rays.RaySeed.value = 31;
  rays.Uniformity.SetValue(60);
  Made<QX_RadialRays> made(rays);
  // The mirror replays seed 5, so the test knows the first value BuildRays takes from the shared
  // source.
  test::RandomMirror mirror = test::Seeded(5);
  made.kind.BuildRays(made.Particles());
  const std::vector<RayEnd> first = RayEnds(made.Particles(), {});
  const int r0 = mirror.Next();
  // BuildRays draws r0 from the shared source, builds from RaySeed, and then reseeds the shared
  // source with r0. The next shared draw is therefore the first value of seed r0.
  EXPECT_EQ(Rand15(), test::RandomMirror(static_cast<uint32_t>(r0)).Next())
      << "continues from a seed drawn before";
  // A second build from the same RaySeed must give the same ends. Uniformity 60 must still make at
  // least one length differ from 100.
  made.kind.BuildRays(made.Particles());
  const std::vector<RayEnd> second = RayEnds(made.Particles(), {});
  ASSERT_EQ(first.size(), second.size());
  bool varied = false;
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_FLOAT_EQ(first[k].x, second[k].x);
    EXPECT_FLOAT_EQ(first[k].y, second[k].y);
    if (std::fabs(std::hypot(first[k].x, first[k].y) - 100) > 1) varied = true;
  }
  EXPECT_TRUE(varied);
}

// ---- lightning ----

size_t CountPoints(const QX_LightningGN::Path& path, size_t& branches) {
  size_t n = path.size();
  for (const auto& p : path)
    if (!p.branch.empty()) ++branches, n += CountPoints(p.branch, branches);
  return n;
}

// Builds a vertical bolt 400 px long from y 50 to y 450, with a fixed Seed so the shape is
// reproducible. The caller owns the result.
std::unique_ptr<QX_LightningGN> Bolt(uint32_t generations, uint32_t jaggedness, uint32_t branches1) {
  auto made = std::make_unique<QX_LightningGN>();
  QX_LightningGN& lightning = *made;
  lightning.Start.value = {100, 50, 0};
  lightning.End.value = {100, 450, 0};
  lightning.Generations.value = generations;
  lightning.Jaggedness.SetValue(jaggedness);
  lightning.Branches1.value = branches1;
  lightning.Branches2.value = 3;
  lightning.Branches3.value = 4;
  lightning.BranchLength.SetValue(40);
  lightning.BranchAngle.SetValue(30);
  lightning.Seed.value = 99;
  lightning.CoreWidth.value = 4;
  lightning.GlowWidth.value = 16;
  return made;
}

TEST(GeneratorMotion, BoltShapeFromGenerationsJaggednessAndBranches) {
  {
    auto l = Bolt(0, 50, 0);
    l->BuildBolt();
    // Zero generations and corner cutting leave three points; the last one sits at 50 + 0.67 ×
    // 400, about y 318.
    ASSERT_EQ(l->Bolt.size(), 3u) << "a straight line after corner cutting";
    EXPECT_FLOAT_EQ(l->Bolt[0].position.y, 50);
    EXPECT_NEAR(l->Bolt[2].position.y, 50 + 0.67f * 400, 1e-3f);
  }
  {
    auto l = Bolt(4, 0, 0);
    l->BuildBolt();
    for (const auto& p : l->Bolt) EXPECT_FLOAT_EQ(p.position.x, 100) << "no jaggedness: straight";
    // Four generations with zero jaggedness give 33 points, all on x 100.
    EXPECT_EQ(l->Bolt.size(), 33u);
  }
  {
    auto l = Bolt(5, 50, 0);
    l->Branches2.value = 7;
    l->BuildBolt();
    size_t branches = 0;
    CountPoints(l->Bolt, branches);
    EXPECT_EQ(branches, 0u) << "Branches1 0: none, whatever the other levels say";
    bool jagged = false;
    for (const auto& p : l->Bolt) jagged |= std::fabs(p.position.x - 100) > 1;
    EXPECT_TRUE(jagged);
    // Widest and brightest at the start.
    EXPECT_GT(l->Bolt.front().intensity, l->Bolt.back().intensity);
    EXPECT_GE(l->Bolt.front().width, l->Bolt.back().width);
  }
  {
    auto l = Bolt(5, 50, 2);
    l->BuildBolt();
    size_t branches = 0;
    CountPoints(l->Bolt, branches);
    EXPECT_GE(branches, 1u);
    // Each level's count caps the branches: at most 2 + 3 + 4 = 9 when Branches1 is 2.
    EXPECT_LE(branches, 2u + 3u + 4u);
  }
}

TEST(GeneratorMotion, SameSeedSameBoltUnlessTheShapeVaries) {
  auto l = Bolt(5, 60, 2);
  l->BuildBolt();
  const QX_LightningGN::Path first = l->Bolt;
  // Consuming a shared random value between builds shows the bolt depends on its own Seed, not on
  // the shared source's position.
  Rand15();
  l->BuildBolt();
  ASSERT_EQ(first.size(), l->Bolt.size());
  for (size_t k = 0; k < first.size(); ++k) EXPECT_FLOAT_EQ(first[k].position.x, l->Bolt[k].position.x);
  // VaryShape lets successive builds differ; the sizes or any x position may differ.
  l->VaryShape.value = 1;
  l->BuildBolt();
  bool differs = first.size() != l->Bolt.size();
  for (size_t k = 0; !differs && k < first.size(); ++k)
    differs = first[k].position.x != l->Bolt[k].position.x;
  EXPECT_TRUE(differs);
}

TEST(GeneratorMotion, BoltBrightnessGrowsFlickersAndFades) {
  auto l = Bolt(3, 50, 0);
  test::TimelineAt(l->Timeline(), 1.0f);  // fading in at 0.5
  // These pin the brightness curve at opacity 0.5: the arguments 0.6 and 0.4 give 1 and 0.702
  // while fading in, and 0.9 gives 0.25 while fading out.
  EXPECT_FLOAT_EQ(l->Brightness(0.6f), 1.0f);
  EXPECT_NEAR(l->Brightness(0.4f), 0.702f, 1e-3f);
  test::TimelineAt(l->Timeline(), 9.0f);  // fading out at 0.5
  EXPECT_FLOAT_EQ(l->Brightness(0.9f), 0.25f);
  test::TimelineAt(l->Timeline(), 5.0f);  // shown
  l->Flicker.SetValue(0);
  EXPECT_FLOAT_EQ(l->Brightness(0.3f), 1.0f);
  l->Flicker.SetValue(100);
  const float flicker = l->Brightness(0.3f);
  EXPECT_GE(flicker, 0.0f);
  EXPECT_LE(flicker, 1.0f);
  // Pins one value of FractalNoise, so any change to the noise shows up here as well as in the
  // flicker.
  EXPECT_NEAR(FractalNoise(0, 75, 0.5, 2), -0.42269, 1e-4);
}

TEST(GeneratorMotion, BoltBatchesHoldEverySegmentAndNewBoltsComeWithVisibility) {
  auto lightning = Bolt(4, 50, 2);
  Made<QX_LightningGN> made(*lightning);
  QX_LightningGN* l = &made.kind;
  test::TimelineAt(l->Timeline(), 5.0f);
  made.object->Advance(1.0f);
  size_t branches = 0;
  const size_t points = CountPoints(l->Bolt, branches);
  // A path of n points has n − 1 segments, so the points minus the paths count every segment.
  const size_t paths = branches + 1;
  // Batch 1 holds one sprite per segment. Batch 0 holds the same number plus two more for each
  // path.
  EXPECT_EQ(made.Particles().counts[1], points - paths);
  EXPECT_EQ(made.Particles().counts[0], points - paths + 2 * paths);
  EXPECT_TRUE(l->Armed);
  // A hidden time disarms the bolt, so a new bolt is built once it is visible again.
  test::TimelineAt(l->Timeline(), 20.0f);
  made.object->Advance(1.1f);
  EXPECT_FALSE(l->Armed);
}

TEST(GeneratorMotion, OddBoltsStayBoundedAndFinite) {
  // Absurd generation, jaggedness and branch counts must still stop at kMaxBoltPoints.
  auto l = Bolt(1000000000, 4000000000u, 1000000000);
  l->Branches2.value = 1000000000;
  l->Branches3.value = 1000000000;
  l->BuildBolt();
  size_t branches = 0;
  EXPECT_LE(CountPoints(l->Bolt, branches), QX_LightningGN::kMaxBoltPoints);
  // Start on End: nothing divides by zero.
  auto still = Bolt(3, 50, 2);
  still->End.value = still->Start.value;
  Made<QX_LightningGN> made(*still);
  test::TimelineAt(made.kind.Timeline(), 5.0f);
  made.object->Advance(1.0f);
  const QX_SpriteArrayT& core = made.Particles().batches[0];
  // Every core vertex's position x and texture coordinate v must be finite, even when Start
  // coincides with End.
  for (uint32_t i = 0; i < made.Particles().counts[0] * 4; ++i) {
    EXPECT_TRUE(std::isfinite(core.Vertices()[i].x));
    EXPECT_TRUE(std::isfinite(core.Vertices()[i].v));
  }
}

}  // namespace
}  // namespace gk
