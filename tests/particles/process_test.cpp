// The processes of generator particles and the particle list they run on.
#include <gtest/gtest.h>

#include <list>

#include "ParticleTestSupport.h"
#include "params/QX_ViewObjCtrl.h"
#include "particles/ParticleProcess.h"
#include "particles/QX_ParticlesObj.h"

namespace gk {
namespace {

// PLifeConst at rate 2 adds 2 × 0.25 = 0.5 to the age on each step. The first step leaves the age
// at 0.5 and returns true. The second step reaches exactly 1, returns false to end the particle,
// and leaves the age at 1.
TEST(Process, LifeEndsOnTheStepThatReachesOne) {
  ProcessParticle p;
  PLifeConst life(2);
  EXPECT_TRUE(life.Apply(0.25f, p));
  EXPECT_FALSE(life.Apply(0.25f, p)) << "age 1 after 0.5 s ends the particle";
  EXPECT_FLOAT_EQ(p.channels[kChannelAge], 1.0f);
}

TEST(Process, SteadyChangesOnlyStrictlyInsideItsAges) {
  struct Case {
    float age;
    float alphaAfter;
  };
  // Ages 0.2 and 0.6 sit on the bounds and 0.1 lies below them, so alpha stays 1. Age 0.3 lies
  // strictly inside, so alpha rises by the last argument 1.0 times the 0.5 s step, to 1.5.
  const Case cases[] = {{0.2f, 1.0f}, {0.3f, 1.5f}, {0.6f, 1.0f}, {0.1f, 1.0f}};
  for (const Case& c : cases) {
    ProcessParticle p;
    p.channels[kChannelAge] = c.age;
    p.channels[kChannelAlpha] = 1;
    PSteady steady(kChannelAlpha, 0.2f, 0.6f, 1.0f);
    EXPECT_TRUE(steady.Apply(0.5f, p));
    EXPECT_FLOAT_EQ(p.channels[kChannelAlpha], c.alphaAfter) << "age " << c.age;
  }
  ProcessParticle p;
  p.channels[kChannelAge] = 0.5f;
  // Apply still returns true here, so an unknown channel index never ends the particle.
  PSteady outOfRange(7, 0, 1, 1);  // a channel that does not exist changes nothing
  EXPECT_TRUE(outOfRange.Apply(1, p));
}

// Over 0.5 s, x moves 10 × 0.5 = 5. y starts still and moves ½ × 20 × 0.25 = 2.5. The process
// keeps its own velocity, whose y becomes 20 × 0.5 = 10.
TEST(Process, KineticMovesUnderAcceleration) {
  ProcessParticle p;
  PKinetic kinetic({10, 0, 0}, {0, 20, 0});
  EXPECT_TRUE(kinetic.Apply(0.5f, p));
  EXPECT_FLOAT_EQ(p.position.x, 5);
  EXPECT_FLOAT_EQ(p.position.y, 2.5f);
  EXPECT_FLOAT_EQ(kinetic.velocity.y, 10);
  EXPECT_FLOAT_EQ(kinetic.velocity.x, 10);
}

TEST(Process, TwinkleFiresFirstThenMostlyAtItsBase) {
  // The seed makes the random firing choices repeat from run to run.
  test::Seeded(12345);
  PTwinkle twinkle(kChannelSize, 2.0f);
  ProcessParticle p;
  twinkle.Apply(0.01f, p);
  EXPECT_GE(p.channels[kChannelSize], 2.0f) << "a new twinkle fires on its first step";
  int atBase = 0, bright = 0;
  for (int firing = 0; firing < 3000; ++firing) {
    // Putting elapsed past period makes the next Apply fire, even with a zero step.
    twinkle.elapsed = twinkle.period + 1;  // due
    twinkle.Apply(0.0f, p);
    const float v = p.channels[kChannelSize];
    // Each firing takes one of two outcomes. Either the value stays exactly at base 2 with a
    // period drawn in [0.2, 2.5], or it goes bright in [2, 3] with the period fixed at 0.2. Both
    // outcomes reset elapsed to 0.
    if (v == 2.0f) {
      ++atBase;
      EXPECT_GE(twinkle.period, 0.2f);
      EXPECT_LE(twinkle.period, 2.5f);
    } else {
      ++bright;
      EXPECT_GE(v, 2.0f);
      EXPECT_LE(v, 3.0f);
      EXPECT_FLOAT_EQ(twinkle.period, 0.2f);
    }
    EXPECT_EQ(twinkle.elapsed, 0);
  }
  // About two thirds of the firings stay at base, within ±0.03.
  EXPECT_NEAR(atBase / 3000.0, 2.0 / 3.0, 0.03);
  EXPECT_GT(bright, 0);
}

TEST(Process, ListRunsEveryProcessAndDropsEndedParticles) {
  std::list<ProcessParticle> list;
  for (float rate : {1.0f, 4.0f, 2.0f}) {
    ProcessParticle p;
    p.processes.push_back(std::make_unique<PLifeConst>(rate));
    p.processes.push_back(std::make_unique<PKinetic>(Vector3{1, 0, 0}, Vector3{}));
    list.push_back(std::move(p));
  }
  // Ages after 0.3 s are 0.3, 1.2 and 0.6, so only the rate-4 particle is dropped. The other two
  // moved 1 × 0.3 in x.
  AdvanceParticleList(list, 0.3f);  // the fast one reaches age 1.2
  ASSERT_EQ(list.size(), 2u);
  for (const auto& p : list)
    EXPECT_FLOAT_EQ(p.position.x, 0.3f) << "processes after the ending one still ran";
  // The ages become 0.6 and 1.2, so the rate-2 particle goes and one particle is left.
  AdvanceParticleList(list, 0.3f);  // rate 2: age 1.2
  EXPECT_EQ(list.size(), 1u);
}

// Copying a particle clones each process into a new object and carries over its state (elapsed,
// period) and the channels.
TEST(Process, CopiesCloneEveryProcess) {
  ProcessParticle p;
  p.position = {1, 2, 3};
  p.channels[kChannelAlpha] = 0.5f;
  auto twinkle = std::make_unique<PTwinkle>(kChannelAlpha, 1.0f);
  twinkle->elapsed = 0.7f;
  twinkle->period = 1.5f;
  p.processes.push_back(std::move(twinkle));
  p.processes.push_back(std::make_unique<PKinetic>(Vector3{2, 0, 0}, Vector3{}));
  ProcessParticle copy(p);
  ASSERT_EQ(copy.processes.size(), 2u);
  EXPECT_NE(copy.processes[0].get(), p.processes[0].get());
  auto* copied = dynamic_cast<PTwinkle*>(copy.processes[0].get());
  ASSERT_NE(copied, nullptr);
  EXPECT_FLOAT_EQ(copied->elapsed, 0.7f);
  EXPECT_FLOAT_EQ(copied->period, 1.5f);
  EXPECT_FLOAT_EQ(copy.channels[kChannelAlpha], 0.5f);
  // With a 1 s step the copied PKinetic moves the copy from x 1 by 2 × 1, to 3.
  ApplyProcesses(copy, 1.0f);
  EXPECT_FLOAT_EQ(copy.position.x, 3);
  EXPECT_FLOAT_EQ(p.position.x, 1) << "the original is untouched";
}

// A generator that keeps one batch.
class OneBatchGenerator : public QX_ViewObjCtrl, public ParticleGenerator {
 public:
  // The generator keeps one batch and one count, so 0 is the only valid batch index.
  void InitRenderData(QX_ParticlesObj& object) override {
    object.batches.resize(1);
    object.counts.resize(1);
  }
  void RenderParticles(QX_2D_Light&, QX_ParticlesObj&) override {}
  void AdvanceParticles(float, QX_ParticlesObj&) override {}
  std::unique_ptr<QX_ABObj> CreateRenderObject() override { return nullptr; }
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return nullptr; }
};

// Ten quads need 20 triangles, two per quad. A later request for 4 keeps that capacity and only
// sets the count. Batch 5 is out of range, so locking it returns null.
TEST(ParticleBatches, CapacityOnlyGrowsAndBadIndicesAreRefused) {
  QX_ParticlesObj object(std::make_unique<OneBatchGenerator>());
  object.EnsureBatch(0, 10);
  EXPECT_EQ(object.batches[0].TriangleCount(), 20u);
  object.EnsureBatch(0, 4);
  EXPECT_EQ(object.batches[0].TriangleCount(), 20u);
  EXPECT_EQ(object.counts[0], 4u);
  object.EnsureBatch(5, 10);
  EXPECT_EQ(object.LockBatch(5), nullptr);
  DX_V::PCT* v = object.LockBatch(0);
  ASSERT_NE(v, nullptr);
  SpriteQuad quad;
  BuildQuad(quad, {5, 5, 0}, 2, 2);
  WriteQuad(3, v, quad);
  object.UnlockBatch(0);
  // Quad 3 starts at vertex 12, four vertices per quad. Its first x is the centre 5 minus half the
  // size 2, giving 4.
  EXPECT_FLOAT_EQ(object.batches[0].Vertices()[12].x, 4);
}

}  // namespace
}  // namespace gk
