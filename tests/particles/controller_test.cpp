// The operations every sprite system shares: start values, size, colour, alpha pulse, the edge tests,
// and the edge controls of the flows (wrap with fade, bounce, bounce after a pause).
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "particles/QX_BoundControl.h"
#include "particles/QX_FishConstructor.h"

namespace gk {
namespace {

using test::PictureSizeScope;
using test::Seeded;

// A system whose rules do nothing, so the shared operations can be watched alone.
class PlainSystem : public QX_FishConstructor {
 public:
  void InitParticle(SpriteParticle&) override {}
  void UpdateParticle(SpriteParticle&) override {}
  std::unique_ptr<QX_ABObj_Constructor> Clone() const override { return nullptr; }
};

TEST(ParticleSize, KeepsTheImageProportions) {
  struct Case {
    float aspect;  // height / width
    float halfWidth, halfHeight;
  };
  const Case cases[] = {{0.5f, 50, 25}, {2.0f, 25, 50}, {1.0f, 50, 50}};
  PlainSystem system;
  system.sizeScale.value = 100;
  for (const Case& c : cases) {
    SpriteParticle p;
    p.sizeFactor = 1;
    p.aspect = c.aspect;
    system.SetParticleSize(p);
    EXPECT_FLOAT_EQ(p.halfWidth, c.halfWidth) << c.aspect;
    EXPECT_FLOAT_EQ(p.halfHeight, c.halfHeight) << c.aspect;
  }
}

TEST(ParticleColour, OpacityTimesAlphaFactorInTheTopByte) {
  PlainSystem system;
  system.transparency.SetValue(50);
  ASSERT_EQ(system.Opacity(), 127);
  system.colour.value = 0x00332211;
  SpriteParticle p;
  p.alphaFactor = 0.5f;
  system.SetParticleColour(p);
  EXPECT_EQ(p.colour, (63u << 24) | 0x112233u);
}

TEST(ParticleStart, CommonValuesAndTwoRandomDraws) {
  PictureSizeScope picture(800, 600);
  PlainSystem system;
  system.sizeMin = 0.5f;
  system.sizeMax = 1.5f;
  system.sizeScale.value = 10;
  system.alphaSpeed = 0.3f;
  system.imageAspect = 0.5f;
  system.stripAnimated = true;
  system.frameCount = 4;
  auto mirror = Seeded(77);
  const float size = mirror.Range(0.5f, 1.5f);
  const float sign = (mirror.Next() & 1) ? -1.0f : 1.0f;
  SpriteParticle p;
  p.boundSide = 3;
  p.timeA = 5;
  system.StartParticle(p);
  EXPECT_FLOAT_EQ(p.sizeFactor, size);
  EXPECT_FLOAT_EQ(p.alphaVelocity, 0.3f * sign);
  EXPECT_FLOAT_EQ(p.aspect, 2.0f);  // a strip of four frames
  EXPECT_FLOAT_EQ(p.halfHeight, size * 10 * 0.5f);
  EXPECT_EQ(p.boundSide, -1);
  EXPECT_EQ(p.timeA, 0);
  EXPECT_FLOAT_EQ(p.position.x, 100);
  EXPECT_EQ(Rand15(), mirror.Next()) << "exactly two draws";
}

TEST(ParticlePulse, BouncesBetweenItsLimits) {
  struct Case {
    float alpha, velocity, step;
    float alphaAfter, velocityAfter;
  };
  const Case cases[] = {
      {0.5f, 0.66f, 1.0f, 1.0f, -0.66f},  // over the top: clamped, turned down
      {0.5f, -0.66f, 1.0f, 0.0f, 0.66f},  // under the bottom: clamped, turned up
      {0.5f, 0.2f, 1.0f, 0.7f, 0.2f},     // in between: only moved
  };
  PlainSystem system;
  system.alphaMin = 0;
  system.alphaMax = 1;
  for (const Case& c : cases) {
    SpriteParticle p;
    p.alphaFactor = c.alpha;
    p.alphaVelocity = c.velocity;
    system.frameStep = c.step;
    system.Pulse(p, false);
    EXPECT_FLOAT_EQ(p.alphaFactor, c.alphaAfter);
    EXPECT_FLOAT_EQ(p.alphaVelocity, c.velocityAfter);
  }
}

// A system that counts its restarts.
class CountingSystem : public PlainSystem {
 public:
  void InitParticle(SpriteParticle& p) override {
    ++starts;
    p.alphaFactor = 0.9f;
  }
  int starts = 0;
};

TEST(ParticlePulse, RestartFadesInFromTheMinimum) {
  CountingSystem system;
  system.alphaMin = 0.2f;
  system.frameStep = 1;
  SpriteParticle p;
  p.alphaFactor = 0.3f;
  p.alphaVelocity = -0.5f;
  system.Pulse(p, true);
  EXPECT_EQ(system.starts, 1);
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.2f);  // the clamp wins over what the restart chose
  EXPECT_FLOAT_EQ(p.alphaVelocity, 0.5f);
}

TEST(EdgeTests, PastIsWhollyOutsideOverIsReachingOver) {
  PictureSizeScope picture(800, 600);
  PlainSystem system;
  system.relLeft = 0.25f;  // bounds 200..600 × 0..600
  system.relRight = 0.75f;
  SpriteParticle p;
  p.halfWidth = -10;  // facing left: the tests use its size
  p.halfHeight = 10;
  p.position = {195, 300, 0};
  EXPECT_FALSE(system.PastLeft(p));
  EXPECT_FALSE(system.OverLeft(p)) << "reaching over goes by the signed half width";
  p.halfWidth = 10;
  EXPECT_TRUE(system.OverLeft(p));
  p.position.x = 189;
  EXPECT_TRUE(system.PastLeft(p));
  p.position = {400, 595, 0};
  EXPECT_TRUE(system.OverBottom(p));
  EXPECT_FALSE(system.PastBottom(p));
  p.position.y = 611;
  EXPECT_TRUE(system.PastBottom(p));
}

TEST(EdgeTests, RandomPointLiesInTheBounds) {
  PictureSizeScope picture(800, 600);
  PlainSystem system;
  system.relLeft = 0.5f;
  system.relTop = 0.5f;
  auto mirror = Seeded(3);
  const float x = mirror.Range(400, 800), y = mirror.Range(300, 600);
  const Vector3 point = system.RandomPointInBounds();
  EXPECT_FLOAT_EQ(point.x, x);
  EXPECT_FLOAT_EQ(point.y, y);
}

// One edge of a flow-like owner on a 800 × 600 picture, stepped frame by frame.
struct EdgeRig {
  explicit EdgeRig(int32_t side, int32_t mode) : picture(800, 600) {
    edge.mode.value = mode;
    edge.SetSide(side, system);
    p.halfWidth = 10;
    p.halfHeight = 10;
    system.frameStep = 0.25f;
  }
  // One frame: the clocks step, then the particle moves by its heading and is checked.
  bool Frame(float dx = 0) {
    system.animTime += system.frameStep;
    if (!p.waiting) p.position.x += dx * p.heading.x;
    return edge.Check(p);
  }
  PictureSizeScope picture;
  PlainSystem system;
  QX_BoundControl edge;
  SpriteParticle p;
};

TEST(BoundControl, WrapFadesOutWaitsReappearsOppositeAndFadesIn) {
  EdgeRig rig(QX_BoundControl::kLeft, 0);
  rig.edge.fadeOut.value = 1000;  // one unit of FrameStep
  rig.edge.fadeIn.value = 500;
  rig.edge.delayMin.value = 200;
  rig.edge.delayMax.value = 400;
  rig.p.position = {-11, 300, 0};
  rig.p.heading = {-1, 1, 0};
  EXPECT_TRUE(rig.Frame());
  EXPECT_EQ(rig.p.boundSide, QX_BoundControl::kLeft);
  for (int i = 0; i < 4; ++i) rig.Frame(1);
  EXPECT_FLOAT_EQ(rig.p.alphaFactor, 0.0f) << "faded out over one unit";
  rig.Frame(1);
  EXPECT_EQ(rig.p.boundSide, -1);
  EXPECT_EQ(rig.p.waiting, 1);
  const float waitFrom = rig.system.animTime;
  EXPECT_GE(rig.p.delayUntil, waitFrom + 0.2f);
  EXPECT_LE(rig.p.delayUntil, waitFrom + 0.4f);
  rig.Frame(1);  // still past the edge and invisible: wrapped
  EXPECT_EQ(rig.p.reEntered, 1u);
  EXPECT_FLOAT_EQ(rig.p.position.x, 800 + 10 - 1);
  EXPECT_GE(rig.p.position.y, 0);
  EXPECT_LE(rig.p.position.y, 600);
  const float wrappedX = rig.p.position.x;
  int frames = 0;
  while (rig.p.boundSide != -1 && frames < 50) {
    rig.Frame(1);
    ++frames;
    if (rig.p.waiting) {
      EXPECT_FLOAT_EQ(rig.p.position.x, wrappedX) << "a waiting sprite does not move";
    }
  }
  EXPECT_LT(frames, 50);
  EXPECT_FLOAT_EQ(rig.p.alphaFactor, 1.0f);
  EXPECT_EQ(rig.p.reEntered, 0u);
}

TEST(BoundControl, ZeroFadeTimesSwitchAtOnce) {
  EdgeRig rig(QX_BoundControl::kTop, 0);
  rig.p.position = {400, -20, 0};
  rig.Frame();
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.p.alphaFactor, 0.0f);
  rig.Frame();
  rig.Frame();  // wrapped to just below the bottom
  EXPECT_FLOAT_EQ(rig.p.position.y, 600 + 10 - 1);
  rig.Frame();
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.p.alphaFactor, 1.0f);
}

TEST(BoundControl, BounceNegatesOnceAndKeepsTheSpriteInside) {
  EdgeRig rig(QX_BoundControl::kRight, 1);
  rig.p.position = {795, 300, 0};
  rig.p.heading = {1, 1, 0};
  EXPECT_TRUE(rig.Frame());
  EXPECT_FLOAT_EQ(rig.p.heading.x, -1);
  EXPECT_TRUE(rig.Frame(4));  // handled: pushed back inside, heading not negated again
  EXPECT_FLOAT_EQ(rig.p.heading.x, -1);
  EXPECT_FLOAT_EQ(rig.p.position.x, 800 - 10 - 1);
  EXPECT_EQ(rig.p.boundSide, -1) << "released once it no longer reaches over";
  EXPECT_FALSE(rig.Frame(4));
}

TEST(BoundControl, PauseWaitsPastTheEdgeThenReturns) {
  EdgeRig rig(QX_BoundControl::kLeft, 2);
  rig.edge.delayMin.value = 500;
  rig.edge.delayMax.value = 500;
  rig.p.position = {-15, 300, 0};
  rig.p.heading = {-1, 1, 0};
  EXPECT_TRUE(rig.Frame());
  EXPECT_FLOAT_EQ(rig.p.heading.x, 1);
  EXPECT_EQ(rig.p.waiting, 1);
  rig.Frame(100);
  EXPECT_FLOAT_EQ(rig.p.position.x, -9) << "no move while waiting, kept within a half size of the edge";
  rig.Frame(100);
  EXPECT_EQ(rig.p.waiting, 1);
  rig.Frame(100);  // 0.75 units after the pause began it is over, and the sprite is no longer past
  EXPECT_EQ(rig.p.waiting, 0);
  EXPECT_EQ(rig.p.boundSide, -1);
  rig.Frame(100);
  EXPECT_FLOAT_EQ(rig.p.position.x, 91) << "moving back in";
}

TEST(BoundControl, AnotherEdgeLeavesAHandledParticleAlone) {
  EdgeRig rig(QX_BoundControl::kRight, 1);
  rig.p.boundSide = QX_BoundControl::kLeft;
  rig.p.position = {900, 300, 0};
  EXPECT_FALSE(rig.Frame());
  EXPECT_FLOAT_EQ(rig.p.position.x, 900);
}

}  // namespace
}  // namespace gk
