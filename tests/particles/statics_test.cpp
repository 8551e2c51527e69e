// Placed sprites, flowers, discharges, explosions and texts, rule by rule, without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ParticleTestSupport.h"
#include "particles/QX_DischargeFXConstructor.h"
#include "particles/QX_ExplosionConstructor.h"
#include "particles/QX_StatObjConstructor.h"
#include "particles/QX_StaticTextConstructor.h"
#include "platform/text/TextFormat.h"

namespace gk {
namespace {

// A particle as a sprite array starts it: the common start values, then the kind's own.
SpriteParticle Started(QX_ParticleSystemCtrl& system) {
  // Each call gives a fresh particle but also updates the constructor, such as the static object's
  // objectRect, which the tests then read.
  SpriteParticle p;
  system.StartParticle(p);
  system.InitParticle(p);
  return p;
}

TEST(PlacedSprites, StaticObjectSitsAtItsCentreAndRecordsItsBoundingBox) {
  // SizeScale 100 gives a 100-pixel width and ImageAspect 0.5 a 50-pixel height, so the box spans
  // 400 ± 50 by 300 ± 25.
  test::PictureSizeScope picture(800, 600);
  QX_StatObjConstructor object;
  object.objectRect.centreX.value = 400;
  object.objectRect.centreY.value = 300;
  object.sizeScale.value = 100;
  object.imageAspect = 0.5f;  // an image twice as wide as high: 100 × 50 pixels
  SpriteParticle p = Started(object);
  EXPECT_FLOAT_EQ(p.position.x, 400);
  EXPECT_FLOAT_EQ(p.position.y, 300);
  EXPECT_NEAR(p.right.x, 1, 1e-6);
  EXPECT_NEAR(p.up.y, 1, 1e-6);
  EXPECT_EQ(object.objectRect.left.value, 350);
  EXPECT_EQ(object.objectRect.right.value, 450);
  EXPECT_EQ(object.objectRect.top.value, 275);
  EXPECT_EQ(object.objectRect.bottom.value, 325);
  std::array<Vector3, 4> quad;
  // Corners come bottom-left, top-left, bottom-right, top-right, with y growing down the screen.
  object.BoundsQuad(quad);
  EXPECT_FLOAT_EQ(quad[0].x, 350);
  EXPECT_FLOAT_EQ(quad[0].y, 325);
  EXPECT_FLOAT_EQ(quad[1].x, 350);
  EXPECT_FLOAT_EQ(quad[1].y, 275);
  EXPECT_FLOAT_EQ(quad[2].x, 450);
  EXPECT_FLOAT_EQ(quad[2].y, 325);
  EXPECT_FLOAT_EQ(quad[3].x, 450);
  EXPECT_FLOAT_EQ(quad[3].y, 275);
  EXPECT_TRUE(object.HitTest(350, 325)) << "edges count";
  EXPECT_FALSE(object.HitTest(349, 300));

  // A quarter turn: the box is the sprite on its side; Right points up the screen.
  object.rotation.value = 90;
  // Rotation 90 swaps the extents to 50 wide by 100 high, so left is 400 − 25 = 375 and top is 300
  // − 50 = 250.
  p = Started(object);
  EXPECT_NEAR(p.right.y, -1, 1e-6);
  EXPECT_EQ(object.objectRect.left.value, 375);
  EXPECT_EQ(object.objectRect.right.value, 425);
  EXPECT_EQ(object.objectRect.top.value, 250);
  EXPECT_EQ(object.objectRect.bottom.value, 350);
}

TEST(PlacedSprites, FlowerSwaysAboutItsBottomEdge) {
  QX_FlowerConstructor flower;
  flower.objectRect.centreX.value = 200;
  flower.objectRect.centreY.value = 300;
  flower.sizeScale.value = 100;
  SpriteParticle p = Started(flower);
  const float hh = p.halfHeight;
  float farthest = 0;
  for (float t = 0; t < 7; t += 0.05f) {
    flower.speed.time = t;
    flower.UpdateParticle(p);
    // The v = 1 edge (Position + Up × HalfHeight) stays centred below the centre...
    EXPECT_NEAR(p.position.x + p.up.x * hh, 200, 1e-3);
    EXPECT_NEAR(p.position.y + p.up.y * hh, 300 + hh, 1e-3);
    // ...while the opposite edge moves along Right.
    farthest = std::max(farthest, std::fabs((p.position.x - p.up.x * hh) - 200));
  }
  // The top edge lies 2 × HalfHeight from the pivot, so a peak tilt of 1.5 degrees moves it
  // 2·hh·tan(1.5°) sideways.
  EXPECT_NEAR(farthest, 2 * hh * std::tan(1.5f * kPi / 180), 0.05);
  EXPECT_EQ(flower.ApplyOpacity(0x80FFFFFF), 0x80FFFFFFu) << "TimeMode 2: no fading with the timeline";
  flower.Timeline().timeMode.value = 1;
  test::TimelineAt(flower.Timeline(), 1.0f);  // half faded in
  // At 1 s into the fade-in alpha is halved, so 0x80 = 128 becomes 64.
  EXPECT_EQ(flower.ApplyOpacity(0x80FFFFFF) >> 24, 64u);
}

// With two or more frames each call moves to a different frame and all frames come up within 200
// calls; with one frame or none it returns 0.
TEST(PlacedSprites, DischargeSpriteNeverShowsTheSameFrameTwice) {
  QX_DischargeConstructor spark;
  struct Case {
    uint32_t frames;
    bool jumps;
  } cases[] = {{4, true}, {2, true}, {1, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    spark.frameCount = c.frames;
    uint32_t frame = 0;
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
      const uint32_t next = spark.NextFrame(frame);
      if (c.jumps) {
        EXPECT_NE(next, frame);
        EXPECT_LT(next, c.frames);
      } else {
        EXPECT_EQ(next, 0u) << "a strip without another frame stays put";
      }
      seen.insert(next);
      frame = next;
    }
    if (c.jumps) {
      EXPECT_EQ(seen.size(), c.frames);
    }
  }
}

// A bolt from (10, 20) to (310, 420) (500 pixels long) with `count` sprites, started and advanced once.
struct Bolt {
  // 300 across and 400 down make a length of 500 and a direction of (0.6, 0.8); jitter defaults to
  // 50 percent.
  explicit Bolt(uint32_t count, uint32_t jitterPercent = 50) {
    bolt.startPoint.value = {10, 20, 0};
    bolt.endPoint.value = {310, 420, 0};
    bolt.count.value = count;
    bolt.jitter.SetValue(jitterPercent);
    particles.resize(count);
    for (auto& p : particles) p = Started(bolt);
    Frame();
  }
  void Frame() {
    // PreAdvance runs once per frame, before the per-sprite updates that read the bolt's paths.
    bolt.PreAdvance();
    for (auto& p : particles) bolt.UpdateParticle(p);
  }
  QX_DischargeFXConstructor bolt;
  std::vector<SpriteParticle> particles;
};

TEST(DischargeBolt, PathsEndAtTheEndPointAndSpritesSpanTheirSegments) {
  for (uint32_t count : {1u, 4u, 9u}) {
    SCOPED_TRACE(count);
    Bolt b(count);
    // A segment's ends lie at Position ± Direction × Length / 2, so whatever the jitter, the first
    // starts at (10, 20) and the last ends at (310, 420).
    for (const auto* path : {&b.bolt.pathA, &b.bolt.pathB}) {
      ASSERT_EQ(path->size(), count);
      const BoltSegment& last = path->back();
      EXPECT_NEAR(last.position.x + last.direction.x * last.length * 0.5f, 310, 1e-2);
      EXPECT_NEAR(last.position.y + last.direction.y * last.length * 0.5f, 420, 1e-2);
      const BoltSegment& first = path->front();
      EXPECT_NEAR(first.position.x - first.direction.x * first.length * 0.5f, 10, 1e-2);
    }
    for (uint32_t k = 0; k < count; ++k) {
      const SpriteParticle& p = b.particles[k];
      // Inner sprite ends trim the texture to 0.195..0.805, while the bolt's outer ends keep 0 and
      // 1.
      EXPECT_FLOAT_EQ(p.uRange[0], k == 0 ? 0.0f : 0.195f);
      EXPECT_FLOAT_EQ(p.uRange[1], k + 1 == count ? 1.0f : 0.805f);
      EXPECT_FLOAT_EQ(p.halfHeight, 25) << "SizeScale 50 thick";
    }
  }
  Bolt single(1);
  // halfWidth 250 is half of 500, and Right.x 0.6 is 300 / 500.
  EXPECT_NEAR(single.particles[0].halfWidth, 250, 1e-2) << "one sprite from end to end, without skew";
  EXPECT_NEAR(single.particles[0].right.x, 0.6f, 1e-5);
}

TEST(DischargeBolt, WithoutJitterEverySegmentLiesOnTheLine) {
  // Five segments of 500 / 5 = 100 each; Across is Direction turned a quarter, so (0.6, 0.8)
  // becomes (0.8, −0.6).
  Bolt b(5, 0);
  for (const BoltSegment& s : b.bolt.pathB) {
    EXPECT_NEAR(s.length, 100, 1e-3);
    EXPECT_NEAR(s.direction.x, 0.6f, 1e-5);
    EXPECT_NEAR(s.direction.y, 0.8f, 1e-5);
    EXPECT_NEAR(s.across.x, 0.8f, 1e-5);
    EXPECT_NEAR(s.across.y, -0.6f, 1e-5);
  }
}

TEST(DischargeBolt, MorphsTowardsTheNextPathAndRegeneratesEveryTenthOfAUnit) {
  Bolt b(4);
  b.bolt.animTime = 0.05f;  // halfway to the next regeneration at MorphSpeed 5: f = 0.25
  b.Frame();
  const BoltSegment& a = b.bolt.pathA[2];
  const BoltSegment& n = b.bolt.pathB[2];
  EXPECT_NEAR(b.particles[2].position.x, a.position.x + (n.position.x - a.position.x) * 0.25f, 1e-3);
  // Kept to compare against after the regeneration below.
  const auto target = b.bolt.pathB;
  // This is past the 0.1 mark, so lastRegen takes the time, the old target becomes pathA and the
  // morph restarts at 0, which leaves the sprites on pathA.
  b.bolt.animTime = 0.11f;
  b.Frame();
  EXPECT_FLOAT_EQ(b.bolt.lastRegen, 0.11f);
  EXPECT_FLOAT_EQ(b.bolt.pathA[1].position.x, target[1].position.x)
      << "the approached path is now the one left";
  EXPECT_NEAR(b.particles[1].position.x, target[1].position.x, 1e-4) << "the morph starts over from 0";
}

TEST(DischargeBolt, CoincidentEndsOrNoCountDrawNothingAndStayFinite) {
  Bolt b(3);
  // At zero length both paths are rebuilt, and the sprites must get zero width and finite vectors.
  b.bolt.endPoint.value = b.bolt.startPoint.value;
  b.bolt.GeneratePath(b.bolt.pathA);
  b.bolt.GeneratePath(b.bolt.pathB);
  b.Frame();
  for (const SpriteParticle& p : b.particles) {
    EXPECT_FLOAT_EQ(p.halfWidth, 0);
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.right.x) && std::isfinite(p.up.y));
  }
  std::vector<BoltSegment> none;
  // An empty vector stays empty even though Count is 3.
  b.bolt.GeneratePath(none);
  EXPECT_TRUE(none.empty());
}

TEST(Explosion, SwellsWhileFadingInAndVanishesWhileHidden) {
  QX_ExplosionConstructor explosion;
  explosion.centre.value = {320, 240, 0};
  // At 0 s the half-size is 125 × 0.25 = 31.25; at 0.4 s the fade is 0.4 / 2 = 0.2, giving 125 ×
  // (0.25 + 0.75 × 0.2) = 50; mid-interval it is 125, and at 11 s, outside the interval, it is 0.
  struct Case {
    float at;  // seconds into an interval 0..10 with 2 s fades
    float half;
    float alphaFactor;
  } cases[] = {
      {0.0f, 31.25f, 0.0f}, {0.4f, 125 * (0.75f * 0.2f + 0.25f), 1.0f}, {5.0f, 125, 1.0f}, {11.0f, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    SpriteParticle p;
    p.alphaFactor = 1;
    test::TimelineAt(explosion.Timeline(), c.at);
    explosion.UpdateParticle(p);
    EXPECT_NEAR(p.halfWidth, c.half, 1e-3);
    EXPECT_FLOAT_EQ(p.halfHeight, p.halfWidth);
    EXPECT_NEAR(p.alphaFactor, c.alphaFactor, 1e-5);
    EXPECT_FLOAT_EQ(p.position.x, 320);
  }
}

TEST(Explosion, SeededNoiseShiftsRepeatAndChangeOncePerUnitOfTime) {
  // Restarts the explosion, draws the first shift, steps the noise at five times and records both
  // components of shiftFrom and shiftTo after each step.
  auto shiftsOf = [](QX_ExplosionConstructor& e) {
    std::vector<std::array<float, 4>> out;
    e.Restart();
    e.DrawNoiseShift();
    for (float t : {0.5f, 2.9f, 3.1f, 3.9f, 4.2f}) {
      e.animTime = t;
      e.StepNoise();
      out.push_back({e.shiftFrom[0], e.shiftFrom[1], e.shiftTo[0], e.shiftTo[1]});
    }
    return out;
  };
  QX_ExplosionConstructor a, b;
  a.noiseSeed.value = b.noiseSeed.value = 77;
  a.lastWhole = b.lastWhole = 0;
  const auto first = shiftsOf(a);
  // A draw from the shared generator in between must not change b's shifts.
  Rand15();  // whatever else draws in between
  EXPECT_EQ(shiftsOf(b), first) << "the same seed gives the same shifts";
  EXPECT_EQ(first[2][0], first[1][2]) << "from 2.9 to 3.1 the next shift becomes the previous";
  EXPECT_NE(first[2][2], first[1][2]);
  EXPECT_EQ(first[3], first[2]) << "from 3.1 to 3.9 nothing is drawn";
  // The k-th shift after a reset is the k-th pair of the sequence the seed starts.
  auto mirror = test::RandomMirror(77);
  // Draws are scaled to 0..1 by 32767. The shift reached at 2.9 is only the second pair, so
  // jumping past two whole units at once draws only once.
  EXPECT_FLOAT_EQ(first[0][2], static_cast<float>(mirror.Next()) / 32767.0f);
  mirror.Next();
  EXPECT_FLOAT_EQ(first[1][2], static_cast<float>(mirror.Next()) / 32767.0f);
}

// The values 0, 1 and 2 pick left, centre and right, or top, centre and bottom. Left and top carry
// no bit, and an out-of-range 5 or 7 adds nothing for its axis.
TEST(Text, AlignmentsGiveTheFormatFlags) {
  struct Case {
    int h, v;
    uint32_t flags;
  } cases[] = {
      {0, 0, 0}, {1, 2, DT_CENTER | DT_BOTTOM}, {2, 1, DT_RIGHT | DT_VCENTER}, {5, 0, 0}, {1, 7, DT_CENTER}};
  QX_StaticTextConstructor text;
  for (const Case& c : cases) {
    text.hAlign.value = c.h;
    text.vAlign.value = c.v;
    text.UpdateFlags();
    EXPECT_EQ(text.drawFlags, c.flags) << c.h << ", " << c.v;
  }
}

// ScrollSpeed 4 makes one frame step advance scrollV by 1 / 4 = 0.25, and direction 0 moves only
// the second shift component.
TEST(Text, ScrollingShiftsOnePassPerScrollSpeedUnits) {
  QX_ScrollingTextConstructor text;
  text.scrollSpeed.value = 4;
  text.scrollDirection.value = 0;
  text.frameStep = 1;
  SpriteParticle p;
  text.UpdateParticle(p);
  EXPECT_FLOAT_EQ(text.scrollV, 0.25f);
  struct Case {
    float v;
    float shift;
  } cases[] = {{0.5f, 0.5f}, {-0.5f, -0.5f}, {1.0f / 3, 0.0f}, {0.0f, 1.0f}};
  // With no frame step, scrollV stays where each case sets it.
  text.frameStep = 0;
  for (const Case& c : cases) {
    text.scrollV = c.v;
    text.UpdateParticle(p);
    EXPECT_NEAR(text.shiftValue[1], c.shift, 1e-5) << c.v;
    EXPECT_FLOAT_EQ(text.shiftValue[0], 0);
  }
  text.scrollSpeed.value = 0;
  text.frameStep = 1;
  text.scrollV = 0.5f;
  text.UpdateParticle(p);
  EXPECT_FLOAT_EQ(text.scrollV, 0.5f) << "ScrollSpeed 0 stands still";
  EXPECT_TRUE(std::isfinite(text.shiftValue[1]));
}

}  // namespace
}  // namespace gk
