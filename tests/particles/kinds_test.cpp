// Each particle kind's start rule and per-frame rule on the seeded random source, and the behaviour its
// rules add up to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ParticleTestSupport.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_FlowConstructor.h"
#include "particles/QX_FogConstructor.h"
#include "particles/QX_GodRayConstructor.h"
#include "particles/QX_GrassConstructor.h"
#include "particles/QX_LightingConstructor.h"
#include "particles/QX_SparkleConstructor.h"
#include "particles/QX_SpriteArrayObj.h"

namespace gk {
namespace {

using test::PictureSizeScope;
using test::RandomMirror;
using test::Seeded;

// Tolerance for comparing values the code computes against the same arithmetic redone in the test,
// so float rounding in different orders still matches.
constexpr float kTolerance = 1e-4f;

// A particle started as the sprite geometry starts it: common values, then the kind's rule.
SpriteParticle Started(QX_ParticleSystemCtrl& system) {
  // StartParticle sets the common values (two draws, skipped by SkipStart) before InitParticle
  // applies the kind's rule; the mirrors in StartRulesDrawInOrder assume this order of draws.
  SpriteParticle p;
  system.StartParticle(p);
  system.InitParticle(p);
  return p;
}

// The two draws of the common start values.
void SkipStart(RandomMirror& m) {
  // Advances the mirror past the draws StartParticle makes, so each case's expect begins at the
  // kind rule's first draw.
  m.Next();
  m.Next();
}

// Compares all three components, tagging a failure with what so the failing vector can be told
// apart within one case.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kTolerance) << what;
  EXPECT_NEAR(a.y, b.y, kTolerance) << what;
  EXPECT_NEAR(a.z, b.z, kTolerance) << what;
}

class Kinds : public ::testing::Test {
 protected:
  // Every test runs with an 800 × 600 picture, which is why the start rules' position ranges read
  // 0..800 and 0..600 and the god ray sits at y 300.
  PictureSizeScope picture{800, 600};
};

// ---- start rules: the draws of each kind, in order ----

struct StartCase {
  // Label given to SCOPED_TRACE so a failure names the kind whose rule drew wrongly.
  const char* kind;
  // Factory for a fresh system per case, so no state carries over between kinds.
  std::function<std::unique_ptr<QX_ParticleSystemCtrl>()> make;
  // Checks the started particle against the mirror, which is at the state after the common draws.
  std::function<void(const SpriteParticle&, RandomMirror&)> expect;
};

// Each case replays the kind's draws on a mirror of the seeded source; the final Rand15 check
// proves that the rule made exactly as many draws as the mirror did.
TEST_F(Kinds, StartRulesDrawInOrder) {
  const StartCase cases[] = {
      {"fish", [] { return std::make_unique<QX_FishConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // Velocity is drawn before position; swapping these draws in the rule would fail both
         // checks below.
         const float vx = m.Range(-80, 80), vy = m.Range(-50, 50);
         const float x = m.Range(0, 800), y = m.Range(0, 600);
         ExpectNear(p.velocity, {vx, vy, 0}, "velocity");
         ExpectNear(p.position, {x, y, 0}, "position");
         // A negative halfWidth mirrors the sprite, so its sign must follow the sign of vx.
         EXPECT_EQ(p.halfWidth < 0, vx < 0) << "faces the way it swims";
       }},
      {"ghost", [] { return std::make_unique<QX_GhostConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         const float vx = m.Range(-50, 50), vy = m.Range(-50, 50);
         // Two draws whose results this test does not check, taken only to keep the mirror in step
         // before the alpha draw.
         m.Next();
         m.Next();
         EXPECT_NEAR(p.velocity.x, vx, kTolerance);
         EXPECT_NEAR(p.velocity.y, vy, kTolerance);
         EXPECT_NEAR(p.alphaFactor, m.Range(0, 1), kTolerance);
       }},
      {"flow", [] { return std::make_unique<QX_FlowConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // A draw of 0 gives a sway of -1 and a draw of 32767 gives 1; the sway is drawn before
         // the position.
         const float sway = static_cast<float>(m.Next()) / 32767.0f * 2 - 1;
         const float x = m.Range(0, 800), y = m.Range(0, 600);
         // Sway() is called on a copy because the accessor is used here on a mutable particle
         // while p is const.
         SpriteParticle copy = p;
         EXPECT_NEAR(copy.Sway(), sway, kTolerance);
         ExpectNear(p.heading, {1, 1, 0}, "heading");
         ExpectNear(p.position, {x, y, 0}, "position");
       }},
      {"rain", [] { return std::make_unique<QX_RainConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // The rain rule's first draw is not checked here; it is consumed so the position draws
         // line up.
         m.Next();
         const float x = m.Range(0, 800), y = m.Range(0, 600);
         ExpectNear(p.position, {x, y, 0}, "position");
         EXPECT_NEAR(p.alphaFactor, m.Range(0, 1), kTolerance);
         // Turned to the stream (down the picture), then a further three quarters: upright again.
         ExpectNear(p.right, {1, 0, 0}, "right");
         // Up stays (0, 1, 0), so the two turns together leave the drop upright.
         ExpectNear(p.up, {0, 1, 0}, "up");
       }},
      {"fog", [] { return std::make_unique<QX_FogConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         const float x = m.Range(0, 800), y = m.Range(0, 600);
         const float vx = m.Range(-40, 40), vy = m.Range(-40, 40);
         const float alpha = m.Range(0, 1);
         // Spin per frame lies between -0.004 and 0.004; the rule stores its sine in block[1],
         // compared to a tighter 1e-6.
         const float spin = static_cast<float>(m.Next()) / 32767.0f * 0.008f - 0.004f;
         ExpectNear(p.position, {x, y, 0}, "position");
         EXPECT_NEAR(p.velocity.x, vx, kTolerance);
         EXPECT_NEAR(p.velocity.y, vy, kTolerance);
         EXPECT_NEAR(p.alphaFactor, alpha, kTolerance);
         // block[1] is later read by the per-frame rule as the sine of the spin step; see
         // FogBouncesOnItsCentreAndSpins.
         EXPECT_NEAR(p.block[1], std::sin(spin), 1e-6);
       }},
      {"sparkle", [] { return std::make_unique<QX_SparkleConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // Velocity components lie in -25..25 and are drawn before the position.
         const float vx = static_cast<float>(m.Next()) / 32767.0f * 50 - 25;
         const float vy = static_cast<float>(m.Next()) / 32767.0f * 50 - 25;
         const float x = m.Range(0, 800), y = m.Range(0, 600);
         ExpectNear(p.velocity, {vx, vy, 0}, "velocity");
         ExpectNear(p.position, {x, y, 0}, "position");
         EXPECT_NEAR(p.alphaFactor, m.Range(0, 1), kTolerance);
       }},
      {"godray", [] { return std::make_unique<QX_GodRayConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // A god ray gets only an x draw; y is fixed at the picture's middle (300 of 600), and
         // halfHeight 300 spans the full height.
         const float x = m.Range(0, 800);
         const float vx = static_cast<float>(m.Next()) / 32767.0f * 20 - 10;
         ExpectNear(p.position, {x, 300, 0}, "position");
         ExpectNear(p.velocity, {vx, 0, 0}, "velocity");
         EXPECT_FLOAT_EQ(p.halfHeight, 300);
         EXPECT_NEAR(p.alphaFactor, m.Range(0, 1), kTolerance);
       }},
      {"lighting", [] { return std::make_unique<QX_LightingConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         // The x range is narrowed by halfWidth so the flash lies wholly inside the picture;
         // halfWidth is read from p because it is set before the draw.
         const float x = m.Range(0 + p.halfWidth, 800 - p.halfWidth);
         const float y = m.Range(0 + p.halfHeight, 600 - p.halfHeight);
         const float turn = static_cast<float>(m.Next()) / 32767.0f * (kPi / 4) - kPi / 8;
         // An odd draw mirrors the flash horizontally; turn is a tilt of up to ±π/8.
         const float mirror = (m.Next() & 1) ? -1.0f : 1.0f;
         ExpectNear(p.position, {x, y, 0}, "position");
         EXPECT_NEAR(p.right.x, mirror * std::cos(turn), 1e-5);
         EXPECT_NEAR(p.up.x, -std::sin(turn), 1e-5);
         // A flash starts dark; its alpha comes only from the per-frame rule.
         EXPECT_EQ(p.alphaFactor, 0);
       }},
      {"grass", [] { return std::make_unique<QX_GrassConstructor>(); },
       [](const SpriteParticle& p, RandomMirror& m) {
         const float x = m.Range(0, 800);
         const float phase = static_cast<float>(m.Next()) / 32767.0f * (kPi / 2);
         const float side = (m.Next() & 1) ? -1.0f : 1.0f;
         // Grass stands on the bottom edge: y 600 minus its half height.
         ExpectNear(p.position, {x, 600 - p.halfHeight, 0}, "position");
         SpriteParticle copy = p;
         // Root keeps the start x so the sway in GrassSwaysAboutItsRoot can pivot about it.
         EXPECT_NEAR(copy.Root(), x, kTolerance);
         EXPECT_NEAR(copy.Phase(), phase, kTolerance);
         EXPECT_EQ(p.right.x, side);
       }},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.kind);
    auto system = c.make();
    // A fixed sizeScale gives each kind a known sprite size before the rule runs, which the
    // lighting ranges depend on.
    system->sizeScale.value = 40;
    // Seeded reseeds the source the systems draw from and returns a mirror starting at the same
    // state.
    auto mirror = Seeded(2024);
    const SpriteParticle p = Started(*system);
    SkipStart(mirror);
    c.expect(p, mirror);
    EXPECT_EQ(Rand15(), mirror.Next()) << "no draw more or less than the rule's";
  }
}

// ---- per-frame rules ----

TEST_F(Kinds, FishMovesTurnsAndChangesSpeedAboutOnceASecond) {
  QX_FishConstructor fish;
  fish.sizeScale.value = 40;
  // Position, velocity and halfWidth are then overwritten so each step below starts from known
  // values.
  SpriteParticle p = Started(fish);
  p.position = {400, 300, 0};
  p.velocity = {-30, 20, 0};
  p.halfWidth = -20;
  fish.frameStep = 0.5f;
  fish.lastTime = 0.5f;
  fish.UpdateParticle(p);
  // 400 + (-30 × 0.5) = 385 and 300 + 20 × 0.5 = 310.
  ExpectNear(p.position, {385, 310, 0}, "moved by velocity × FrameStep");
  // lastTime 0.5 is within a second of the particle's last check, so no speed change and no draw.
  EXPECT_FLOAT_EQ(p.velocity.x, -30) << "within a second of the last change";

  // Wholly past the left edge: turns right.
  p.position = {-21, 300, 0};
  // frameStep 0 keeps position fixed, so only the edge rules act.
  fish.frameStep = 0;
  // x -21 with half width 20 puts the right edge at -1, wholly past the left edge, so vx turns
  // positive and the sprite is unmirrored.
  fish.UpdateParticle(p);
  EXPECT_FLOAT_EQ(p.velocity.x, 30);
  EXPECT_FLOAT_EQ(p.halfWidth, 20);

  // Reaching over the top: down at once.
  p.position = {400, 15, 0};
  p.velocity.y = -10;
  fish.UpdateParticle(p);
  EXPECT_FLOAT_EQ(p.velocity.y, 10);

  // After a second: one draw, and on an odd one a new speed keeping the horizontal direction.
  fish.lastTime = 2.0f;
  auto mirror = Seeded(99);
  const int r = mirror.Next();
  fish.UpdateParticle(p);
  // timeA records when the check happened, whether or not the speed changed.
  EXPECT_FLOAT_EQ(p.timeA, 2.0f);
  if (r & 1) {
    // The new speed keeps the rightward direction set by the edge turn, so its magnitude is taken.
    EXPECT_FLOAT_EQ(p.velocity.x, std::fabs(mirror.Range(-80, 80)));
    EXPECT_FLOAT_EQ(p.velocity.y, mirror.Range(-50, 50));
  } else {
    // An even draw leaves the velocity as the edge turn left it.
    EXPECT_FLOAT_EQ(p.velocity.x, 30);
  }
}

TEST_F(Kinds, FishKeepsItsDirectionBetweenTheSideEdges) {
  QX_FishConstructor fish;
  fish.count.value = 1;
  fish.sizeScale.value = 40;
  // relLeft and relRight move the side bounds far outside the picture, so only the random speed
  // changes can alter vx.
  fish.relLeft = -100;  // bounds far away: it never reaches a side edge
  fish.relRight = 100;
  // Seeded here only reseeds the source; the mirror is not needed because the test checks
  // proportions, not values.
  Seeded(5);
  QX_SpriteArrayObj object(fish.CloneSystem());
  // A reference into the geometry's particle array, so each Advance is seen through p.
  SpriteParticle& p = object.Geometry().Particles()[0];
  const bool right = p.velocity.x > 0;
  float lastSpeed = p.velocity.x;
  int changes = 0, checks = 0;
  for (int frame = 1; frame <= 600; ++frame) {  // 60 s at ten frames a second
    object.Advance(frame * 0.1f);
    if (p.velocity.x != lastSpeed) ++changes;
    // A check is counted when timeA equals this frame's time, meaning the once-a-second test ran
    // on this frame.
    if (p.timeA == frame * 0.1f) ++checks;
    lastSpeed = p.velocity.x;
    // ASSERT stops at the first frame where the fish reverses, as nothing else in this setup may
    // flip it.
    ASSERT_EQ(p.velocity.x > 0, right) << "frame " << frame;
  }
  // 60 seconds should give close to 60 checks; more than 40 allows for frames where float times do
  // not match exactly.
  EXPECT_GT(checks, 40);
  // Roughly half the checks draw an odd number, so about half change speed.
  EXPECT_NEAR(static_cast<double>(changes) / checks, 0.5, 0.2);
}

TEST_F(Kinds, BirdKeepsAFloorUnderItsSpeeds) {
  struct Case {
    float vx, vy;
    float minVx, maxVx, vyAfter;
  };
  const Case cases[] = {
      {80, 0, 80, 80, 35},      // at rest vertically: pushed to 0.7 × SpeedY
      {80, -40, 80, 80, -40},   // fast enough: kept
      {-20, 50, -80, -56, 50},  // too slow sideways: a new speed, same direction
  };
  for (const Case& c : cases) {
    QX_BirdConstructor bird;
    SpriteParticle p = Started(bird);
    p.position = {400, 300, 0};
    // Tiny half sizes keep the particle clear of every edge rule, leaving only the speed floor to
    // act.
    p.halfWidth = p.halfHeight = 1;
    p.velocity = {c.vx, c.vy, 0};
    bird.frameStep = 0;
    bird.UpdateParticle(p);
    EXPECT_NEAR(p.velocity.y, c.vyAfter, kTolerance) << c.vx << ", " << c.vy;
    EXPECT_GE(p.velocity.x, c.minVx);
    EXPECT_LE(p.velocity.x, c.maxVx);
  }
}

TEST_F(Kinds, GhostFollowsItsTimelineAndScattersWhileHidden) {
  QX_GhostConstructor ghost;
  ghost.sizeScale.value = 40;
  SpriteParticle p = Started(ghost);
  // TimelineAt sets the timeline's current time; at 5 the ghost is fully shown.
  test::TimelineAt(ghost.Timeline(), 5.0f);  // fully shown
  ghost.frameStep = 0;
  ghost.UpdateParticle(p);
  // colour >> 24 is the alpha byte of the packed colour.
  EXPECT_EQ(p.colour >> 24, ghost.Opacity()) << "at full visibility a ghost's alpha is Opacity";
  test::TimelineAt(ghost.Timeline(), 1.0f);  // half faded in
  ghost.UpdateParticle(p);
  // At timeline time 1 the ghost is half faded in, so alphaFactor 0.5.
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.5f);
  const Vector3 before = p.position;
  test::TimelineAt(ghost.Timeline(), 20.0f);  // hidden
  ghost.UpdateParticle(p);
  // Either coordinate changing counts, since a scatter may by chance keep one.
  EXPECT_TRUE(p.position.x != before.x || p.position.y != before.y) << "re-placed";
  EXPECT_EQ(p.alphaFactor, 0);
}

TEST_F(Kinds, FlowStreamsAlongItsDirection) {
  QX_FlowConstructor flow;
  // 270 points down the picture; RecomputeStream must follow the direction and speed changes
  // before the first update uses them.
  flow.direction.SetValue(270);
  flow.flowSpeed = 100;
  flow.RecomputeStream();
  SpriteParticle p = Started(flow);
  p.sizeFactor = 1;
  p.position = {400, 300, 0};
  flow.frameStep = 0.1f;
  flow.UpdateParticle(p);
  EXPECT_NEAR(p.position.x, 400, 1e-3);
  // 300 + 100 × 0.1 = 310, with x unchanged at 400.
  EXPECT_NEAR(p.position.y, 310, 1e-3) << "down the picture by 100 × FrameStep";

  flow.direction.SetValue(0);  // the stream follows a change of direction
  flow.UpdateParticle(p);
  // No RecomputeStream call here: the update itself picks up the new direction, moving x from 400
  // to 410.
  EXPECT_NEAR(p.position.x, 410, 1e-3);
}

TEST_F(Kinds, FlowSwaysAcrossAndChangesSwayOnlyWithARate) {
  QX_FlowConstructor flow;
  flow.direction.SetValue(0);
  // With direction 0 the across axis is y.
  flow.swayAmount.SetValue(10);  // 30 pixels sideways at full sway
  SpriteParticle p = Started(flow);
  p.sizeFactor = 2;
  p.Sway() = 0.5f;
  p.position = {400, 300, 0};
  flow.frameStep = 1;
  flow.animTime = 100;
  flow.UpdateParticle(p);
  // 0.5 sway × 30 pixels × size 2 = 30, so y goes from 300 to 330.
  EXPECT_NEAR(p.position.y, 330, 1e-3) << "across × sway × amount × size";
  // animTime 100 would show any sway change; with no rate set the value stays.
  EXPECT_FLOAT_EQ(p.Sway(), 0.5f) << "rate 0: the sway never changes";
}

TEST_F(Kinds, FlowOrientations) {
  QX_FlowConstructor flow;
  flow.direction.SetValue(180);  // to the left
  flow.flowSpeed = 50;
  flow.RecomputeStream();
  // Orientation 2 mirrors the sprite by the sign of its motion; orientation 1 turns it to the
  // stream.
  flow.orientation.SetValue(2);
  SpriteParticle p = Started(flow);
  p.position = {400, 300, 0};
  flow.frameStep = 0.1f;
  flow.UpdateParticle(p);
  EXPECT_FLOAT_EQ(p.right.x, -1) << "mirrored by its leftward motion";
  flow.orientation.SetValue(1);
  SpriteParticle turned = Started(flow);
  // Orientation 1 takes effect at start: for direction 180, right points along -x and up along -y.
  EXPECT_NEAR(turned.right.x, -1, 1e-6) << "turned to the stream";
  EXPECT_NEAR(turned.up.y, -1, 1e-6);
}

TEST_F(Kinds, FadingFlowShowsFewerSprites) {
  struct Case {
    uint32_t count;
    float at;  // timeline time: opacity at/2 while fading in
    uint32_t shown;
  };
  // At 1.1 the opacity is 0.55, and 10 × 0.55 = 5.5 shows 5; a single sprite at opacity 0.1 still
  // shows; 5.0 is fully shown and 20.0 hidden.
  const Case cases[] = {{10, 1.1f, 5}, {1, 0.2f, 1}, {10, 5.0f, 10}, {10, 20.0f, 0}};
  for (const Case& c : cases) {
    QX_FlowConstructor flow;
    flow.count.value = c.count;
    test::TimelineAt(flow.Timeline(), c.at);
    EXPECT_EQ(flow.ParticleCount(), c.shown) << c.count << " at " << c.at;
  }
}

TEST_F(Kinds, RainIsWrappedByItsEdgesWithoutLosingItsAlpha) {
  QX_RainConstructor rain;
  // alphaSpeed 0 keeps alphaFactor fixed, so any change would come from the wrap.
  rain.alphaSpeed = 0;  // a steady drop
  rain.flowSpeed = 100;
  rain.RecomputeStream();
  SpriteParticle p = Started(rain);
  p.alphaFactor = 0.3f;
  p.sizeFactor = 1;
  // Starting 10 pixels above the bottom edge, 100 × 0.5 = 50 pixels a frame reaches the edge
  // within a few frames.
  p.position = {400, 590, 0};
  rain.frameStep = 0.5f;
  bool wrapped = false;
  for (int frame = 0; frame < 20 && !wrapped; ++frame) {
    rain.animTime += rain.frameStep;
    rain.UpdateParticle(p);
    EXPECT_FLOAT_EQ(p.alphaFactor, 0.3f) << "frame " << frame;
    // reEntered 1 marks that the edge rule re-placed the drop on this update.
    wrapped = p.reEntered == 1;
  }
  EXPECT_TRUE(wrapped) << "the bottom edge wrapped the drop like a visible sprite";
  // Re-entering one pixel into the picture from above, with its half height above the top edge.
  EXPECT_FLOAT_EQ(p.position.y, 0 - p.halfHeight + 1) << "just above the top edge";
  for (int frame = 0; frame < 20; ++frame) rain.UpdateParticle(p);
  // boundSide -1 means the drop is no longer held by an edge.
  EXPECT_EQ(p.boundSide, -1) << "released after fading back in";
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.3f);
  // The colour's alpha byte is 255 × 0.3 truncated to 76.
  EXPECT_EQ(p.colour >> 24, static_cast<uint32_t>(255 * 0.3f));
}

TEST_F(Kinds, FogBouncesOnItsCentreAndSpins) {
  QX_FogConstructor fog;
  SpriteParticle p = Started(fog);
  // Both signs are tried from the same position: only the centre being past the left edge decides,
  // giving |vx|.
  for (float vx : {-12.0f, 12.0f}) {
    p.position = {-1, 300, 0};
    p.velocity = {vx, 0, 0};
    fog.frameStep = 0;
    fog.UpdateParticle(p);
    EXPECT_FLOAT_EQ(p.velocity.x, 12) << "leaving the left edge turns right, whatever its sign";
  }
  p.right = {1, 0, 0};
  // block[0] and block[1] hold the cosine and sine of the per-frame spin; 0.5 radians makes the
  // rotation visible.
  p.block[0] = std::cos(0.5f);
  p.block[1] = std::sin(0.5f);
  fog.UpdateParticle(p);
  // Right (1, 0) rotated by 0.5 radians gives y = sin 0.5.
  EXPECT_NEAR(p.right.y, std::sin(0.5f), 1e-6);
  p.alphaFactor = 0.25f;
  p.alphaVelocity = -1;
  fog.frameStep = 0.1f;
  fog.UpdateParticle(p);
  // 0.25 - 1 × 0.1 = 0.15 falls below AlphaMin 0.2, so alpha is clamped and the fade reverses
  // rather than restarting the particle.
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.2f) << "clamped at AlphaMin, no restart";
  EXPECT_FLOAT_EQ(p.alphaVelocity, 1);
}

TEST_F(Kinds, SparkleSizeFollowsItsAlpha) {
  QX_SparkleConstructor sparkle;
  sparkle.sizeScale.value = 100;
  sparkle.alphaMin = 0;
  SpriteParticle p = Started(sparkle);
  p.sizeFactor = 1;
  p.alphaFactor = 0.5f;
  // alphaVelocity 0 and frameStep 0 fix alpha at 0.5, so only the size rule acts.
  p.alphaVelocity = 0;
  sparkle.frameStep = 0;
  sparkle.UpdateParticle(p);
  // Both halves come from sizeScale 100 at alpha 0.5; they differ, so width and height use
  // separate factors.
  EXPECT_FLOAT_EQ(p.halfWidth, 37.5f);
  EXPECT_FLOAT_EQ(p.halfHeight, 34.375f);
}

TEST_F(Kinds, GodRaySlant) {
  struct Case {
    uint32_t angle;
    float lean;  // Up.x: pixels across per pixel of height
  };
  // 80° and 100° lean 10° either way from vertical, giving up.x of ∓tan 10°; 90° and 270° are
  // upright.
  const Case cases[] = {{90, 0.0f}, {80, -0.176327f}, {100, 0.176327f}, {270, 0.0f}};
  for (const Case& c : cases) {
    QX_GodRayConstructor ray;
    ray.angle.SetValue(c.angle);
    const SpriteParticle p = Started(ray);
    EXPECT_NEAR(p.up.x, c.lean, 1e-5) << c.angle;
    // up.y stays 1, so up.x reads directly as pixels across per pixel of height.
    EXPECT_FLOAT_EQ(p.up.y, 1);
  }
}

TEST_F(Kinds, GodRayDriftsAndRestartsWhenFaded) {
  QX_GodRayConstructor ray;
  ray.alphaSpeed = 1;
  ray.alphaMin = 0.1f;
  SpriteParticle p = Started(ray);
  p.velocity = {4, 0, 0};
  p.position.x = 100;
  ray.frameStep = 0.1f;
  ray.animTime = 0.2f;  // not yet a quarter since the last drift change
  ray.UpdateParticle(p);
  // 100 + 4 × 0.1 = 100.4; the drift is unchanged because animTime is still early.
  EXPECT_FLOAT_EQ(p.position.x, 100.4f);
  p.alphaFactor = 0.1f;
  p.alphaVelocity = -1;
  // alpha 0.1 - 0.1 falls below alphaMin 0.1, so the ray restarts at alphaMin and fades in.
  ray.UpdateParticle(p);
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.1f) << "restarted and fading in from AlphaMin";
  EXPECT_FLOAT_EQ(p.alphaVelocity, 1);
}

TEST_F(Kinds, LightingFlashStaysInsideItsBounds) {
  QX_LightingConstructor lighting;
  lighting.sizeScale.value = 200;
  // sizeScale 200 sets the height and aspect 2 halves the width: 100 × 200, halves 50 and 100.
  lighting.imageAspect = 2;  // 100 × 200
  Seeded(31);
  for (int i = 0; i < 500; ++i) {
    SpriteParticle p = Started(lighting);
    ASSERT_FLOAT_EQ(p.halfWidth, 50);
    ASSERT_FLOAT_EQ(p.halfHeight, 100);
    // With halves 50 and 100 on 800 × 600, the centre must lie in 50..750 by 100..500 for the
    // flash to stay inside.
    ASSERT_GE(p.position.x, 50);
    ASSERT_LE(p.position.x, 750);
    ASSERT_GE(p.position.y, 100);
    ASSERT_LE(p.position.y, 500);
  }
}

TEST_F(Kinds, LightingFlashesFadesAndWaits) {
  QX_LightingConstructor lighting;
  // A fixed hidden duration makes the next wait deterministic.
  lighting.Timeline().hiddenDuration.min.value = 200;
  lighting.Timeline().hiddenDuration.max.value = 200;
  SpriteParticle p = Started(lighting);
  // Wait holds the time at which the next flash may fire.
  QX_LightingConstructor::Wait(p) = 1.0f;
  lighting.frameStep = 0.05f;
  lighting.lastTime = 0.5f;
  lighting.UpdateParticle(p);
  // lastTime 0.5 is before the wait of 1.0.
  EXPECT_EQ(p.alphaFactor, 0) << "still waiting";
  lighting.lastTime = 1.5f;
  lighting.animTime = 1.5f;
  lighting.UpdateParticle(p);
  // Once lastTime passes the wait, the flash starts at full alpha.
  EXPECT_EQ(p.alphaFactor, 1) << "a flash";
  lighting.animTime = 1.55f;
  lighting.UpdateParticle(p);
  // 1 - 6 × 0.05 = 0.7.
  EXPECT_FLOAT_EQ(p.alphaFactor, 0.7f);
  lighting.frameStep = 0.2f;  // fades out at six per unit
  lighting.UpdateParticle(p);
  // 0.7 - 6 × 0.2 falls below 0, so alpha stops at 0 and the wait restarts.
  EXPECT_EQ(p.alphaFactor, 0);
  EXPECT_FLOAT_EQ(QX_LightingConstructor::Wait(p), 2.0f);
  // Mark keeps 1.5, the time the flash fired.
  EXPECT_FLOAT_EQ(QX_LightingConstructor::Mark(p), 1.5f);
  EXPECT_EQ(lighting.ApplyOpacity(0x80FFFFFF), 0x80FFFFFFu) << "flashes ignore the timeline";
}

TEST_F(Kinds, GrassSwaysAboutItsRoot) {
  QX_GrassConstructor grass;
  grass.sizeScale.value = 100;
  SpriteParticle p = Started(grass);
  // Root is the x fixed at start, about which the blade pivots.
  const float root = p.Root();
  float most = 0;
  // 20 time units in steps of 0.05 cover enough of the sway to reach its largest lean.
  for (float a = 0; a < 20; a += 0.05f) {
    grass.animTime = a;
    grass.UpdateParticle(p);
    const float lean = std::atan(p.up.x) * 180 / kPi;
    most = std::max(most, std::fabs(lean));
    // position.x + up.x × halfHeight is the bottom edge's x for a leaning sprite; it must stay at
    // the root.
    EXPECT_NEAR(p.position.x + p.up.x * p.halfHeight, root, 1e-3) << "the bottom edge stays at the root";
  }
  // The lean reaches but does not exceed 3°.
  EXPECT_LE(most, 3.0001f);
  EXPECT_GT(most, 2.9f);
  // At time 1 the timeline is half faded in, yet TimeMode 2 ignores it.
  test::TimelineAt(grass.Timeline(), 1.0f);
  EXPECT_EQ(grass.ApplyOpacity(0x80FFFFFF), 0x80FFFFFFu) << "TimeMode 2: no fading";
  grass.Timeline().timeMode.value = 1;
  // With TimeMode 1 the half fade applies: alpha 0x80 halves to 0x40.
  EXPECT_EQ(grass.ApplyOpacity(0x80FFFFFF), 0x40FFFFFFu);
}

}  // namespace
}  // namespace gk
