// Sprite quads, the sprite array, and the sprite geometry of a particle system: counts, vertex writing,
// flips and strip frames.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleTestSupport.h"
#include "particles/QX_FishConstructor.h"
#include "particles/QX_GrassConstructor.h"
#include "particles/QX_SpriteArrayObj.h"
#include "particles/SpriteGeometry.h"

namespace gk {
namespace {

using test::PictureSizeScope;

// BuildQuad takes a centre, a width and a height. With centre (10, 20), width 4 and height 6, the
// corners sit at x 8 or 12 and y 17 or 23. The left pair comes first, then the right pair, and
// within each pair the larger y comes first with v = 1. z is copied from the centre, and the
// colour starts opaque white.
TEST(SpriteQuad, BuildQuadPlacesCornersAndDefaultCoordinates) {
  SpriteQuad q;
  BuildQuad(q, {10, 20, 3}, 4, 6);
  const float expected[4][5] = {{8, 23, 3, 0, 1}, {8, 17, 3, 0, 0}, {12, 23, 3, 1, 1}, {12, 17, 3, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(q[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(q[i].z, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(q[i].u, expected[i][3]) << i;
    EXPECT_FLOAT_EQ(q[i].v, expected[i][4]) << i;
    EXPECT_EQ(q[i].color, 0xFFFFFFFFu);
  }
}

TEST(SpriteQuad, BuildSquareFollowsItsAxes) {
  // A size of 2 puts each corner half a unit along each axis. For V0 that is (0, 0) + (−1, 0) −
  // (0, 1) = (−1, −1), and V3 is the opposite corner at (1, 1).
  SpriteQuad q;
  // Turned a quarter: right is down the picture, up is to the left.
  BuildSquare(q, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 2);
  EXPECT_FLOAT_EQ(q[0].x, -1);  // C + U − R
  EXPECT_FLOAT_EQ(q[0].y, -1);
  EXPECT_FLOAT_EQ(q[3].x, 1);  // C + R − U
  EXPECT_FLOAT_EQ(q[3].y, 1);
}

TEST(SpriteQuad, SegmentQuadTapersAndSurvivesZeroLength) {
  SpriteQuad q;
  // The arguments are P, Q, a length, then the width at P and the width at Q. So the quad is 4
  // wide at P = (0, 0) and 2 wide at Q = (10, 0).
  BuildSegmentQuad(q, {0, 0, 0}, {10, 0, 0}, 10, 4, 2);
  EXPECT_FLOAT_EQ(q[0].y, 2);  // w0 wide at P: ±w0/2 across
  EXPECT_FLOAT_EQ(q[1].y, -2);
  EXPECT_FLOAT_EQ(q[2].x, 10);
  EXPECT_FLOAT_EQ(q[2].y, 1);
  EXPECT_FLOAT_EQ(q[3].y, -1);
  // With the length argument 0, the test requires every corner to stay at P's x = 5 and no
  // coordinate to become NaN.
  BuildSegmentQuad(q, {5, 5, 0}, {0, 0, 0}, 0, 4, 2);
  for (const auto& v : q) {
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
    EXPECT_FLOAT_EQ(v.x, 5);
  }
}

TEST(SpriteQuad, MirrorSwapsCoordinates) {
  SpriteQuad q;
  BuildQuad(q, {0, 0, 0}, 1, 1);
  // The u range is 0.25 to 0.5 and the v range is 0.1 to 0.9. V0, the lower left corner, gets u
  // 0.25 and v 0.9.
  SetQuadUV(q, 0.25f, 0.5f, 0.1f, 0.9f);
  // Mirroring horizontally swaps u between the left and right pairs and leaves v alone. V0's u
  // becomes 0.5, V2's becomes 0.25, and V0 keeps v 0.9.
  MirrorQuadUV(q, true, false);
  EXPECT_FLOAT_EQ(q[0].u, 0.5f);
  EXPECT_FLOAT_EQ(q[2].u, 0.25f);
  EXPECT_FLOAT_EQ(q[0].v, 0.9f);
  MirrorQuadUV(q, false, true);
  EXPECT_FLOAT_EQ(q[0].v, 0.1f);  // V0 took V3's v
  EXPECT_FLOAT_EQ(q[1].v, 0.9f);
}

TEST(SpriteQuad, PackColorRoundsAndClamps) {
  // Channels are scaled by 255 and clamped, then packed with alpha on top: r 1.5 gives 255, b −1
  // gives 0, and a 1 gives 0xFF.
  EXPECT_EQ(PackColor(1.5f, 0.0f, -1.0f, 1.0f), 0xFFFF0000u);
  // Each value rounds to the nearest step: 0.1 × 255 = 25.5 gives 26, 127.5 gives 128, 63.75 gives
  // 64, and 254.7 gives 255.
  EXPECT_EQ(PackColor(0.5f, 0.25f, 0.999f, 0.1f), (26u << 24) | (128u << 16) | (64u << 8) | 255u);
  // The input keeps red in its low byte. VertexColor swaps red and blue and puts the given alpha
  // in the top byte.
  EXPECT_EQ(VertexColor(0x00332211, 0x80), 0x80112233u);
}

TEST(SpriteArray, WritesTheIndexPatternAndCapsHostileCounts) {
  QX_SpriteArrayT mesh;
  mesh.ResizeSprites(3);
  EXPECT_EQ(mesh.VertexCount(), 12u);
  EXPECT_EQ(mesh.TriangleCount(), 6u);
  // Sprite k uses vertices 4k to 4k + 3 and indices 6k to 6k + 5, in the pattern b, b+1, b+2, b+2,
  // b+1, b+3. For sprite 2, b is 8.
  const uint16_t expected[6] = {8, 9, 10, 10, 9, 11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.Indices()[12 + i], expected[i]);
  mesh.ResizeSprites(0xFFFFFFFFu);
  EXPECT_EQ(mesh.SpriteCapacity(), QX_SpriteArrayT::kMaxSprites);
  // The last sprite's b + 3 lands on 65535, the top of a 16-bit index. By the pattern above, that
  // makes kMaxSprites × 4 = 65536.
  EXPECT_EQ(mesh.Indices()[(QX_SpriteArrayT::kMaxSprites - 1) * 6 + 5], 65535);
}

// Six sprites, each a 2 × 2 square at x = 10 k; `alphas` gives each sprite's corner alpha.
QX_SpriteArrayT SpritesWithAlphas(const std::vector<uint32_t>& alphas) {
  QX_SpriteArrayT mesh;
  mesh.ResizeSprites(static_cast<uint32_t>(alphas.size()));
  // Vertices are written between LockVertices and UnlockVertices, and WriteQuad puts quad k at
  // vertices 4k to 4k + 3.
  DX_V::PCT* v = mesh.LockVertices();
  for (uint32_t k = 0; k < alphas.size(); ++k) {
    SpriteQuad q;
    BuildQuad(q, {10.0f * k, 5, 0}, 2, 2);
    for (auto& corner : q) corner.color = (alphas[k] << 24) | 0x00FFFFFFu;
    WriteQuad(k, v, q);
  }
  mesh.UnlockVertices();
  return mesh;
}

TEST(SpriteArray, VisibleRunsLeaveOutSpritesFadedOutEntirely) {
  // Only sprites with alpha 0 are left out. An alpha of 1 counts as visible, so sprites 1 and 2
  // form one run and sprite 5 forms another.
  const QX_SpriteArrayT mesh = SpritesWithAlphas({0, 255, 1, 0, 0, 128});
  const std::vector<SpriteRun> runs = VisibleSpriteRuns(mesh, 6);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, 1u);
  EXPECT_EQ(runs[0].count, 2u);
  EXPECT_EQ(runs[1].first, 5u);
  EXPECT_EQ(runs[1].count, 1u);
  // Only the sprites asked for; past the array's end counts as its end.
  EXPECT_EQ(VisibleSpriteRuns(mesh, 2).size(), 1u);
  EXPECT_EQ(VisibleSpriteRuns(mesh, 99).size(), 2u);
  // Too many runs: one from the first visible sprite to the last.
  const std::vector<SpriteRun> merged = VisibleSpriteRuns(mesh, 6, 1);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].first, 1u);
  EXPECT_EQ(merged[0].count, 5u);
  EXPECT_TRUE(VisibleSpriteRuns(SpritesWithAlphas({0, 0}), 2).empty());
}

TEST(SpriteArray, BoundsCoverTheVisibleSpritesThroughTheArrayTransform) {
  QX_SpriteArrayT mesh = SpritesWithAlphas({0, 255, 0, 9, 255, 0});
  // Of the first four sprites, only sprites 1 and 3 are visible, at x 10 and 30 with half size 1.
  // So x runs from 9 to 31 and y from 4 to 6. Alpha 9 counts as visible.
  PictureBox box = SpriteBounds(mesh, 2 * 4);  // the first four sprites' triangles
  ASSERT_FALSE(box.empty);
  EXPECT_FLOAT_EQ(box.x0, 9);
  EXPECT_FLOAT_EQ(box.x1, 31);
  EXPECT_FLOAT_EQ(box.y0, 4);
  EXPECT_FLOAT_EQ(box.y1, 6);
  mesh.world.m[3][0] = 100;  // moved right by 100
  // The whole array adds sprite 4, which spans 39 to 41. The bounds become 9 to 41, and shifting
  // by the transform's 100 gives 109 to 141.
  box = SpriteBounds(mesh, mesh.TriangleCount());
  EXPECT_FLOAT_EQ(box.x0, 109);
  EXPECT_FLOAT_EQ(box.x1, 141);
  EXPECT_TRUE(SpriteBounds(SpritesWithAlphas({0, 0, 0}), 6).empty);
}

// A fish system on its own geometry, without a device: no image, aspect 1.
struct FishSystem {
  explicit FishSystem(uint32_t count) {
    fish.count.value = count;
    fish.sizeScale.value = 20;
    object = std::make_unique<QX_SpriteArrayObj>(fish.CloneSystem());
  }
  ParticleGeomArray& Geometry() { return object->Geometry(); }
  QX_ParticleSystemCtrl& System() { return object->System(); }
  QX_FishConstructor fish;
  std::unique_ptr<QX_SpriteArrayObj> object;
};

TEST(ParticleGeometry, CountChangesResizeAndKeepParticles) {
  PictureSizeScope picture(800, 600);
  FishSystem s(3);
  EXPECT_EQ(s.Geometry().TriangleCount(), 6u);
  EXPECT_EQ(s.Geometry().DrawCount() * 2, 6u);
  const Vector3 first = s.Geometry().Particles()[0].position;

  // Raising the count from 3 to 5 grows the particle array and the buffers to 5 sprites, 10
  // triangles.
  s.System().count.SetValue(5);
  EXPECT_EQ(s.Geometry().Particles().size(), 5u);
  EXPECT_EQ(s.Geometry().TriangleCount(), 10u);
  EXPECT_FLOAT_EQ(s.Geometry().Particles()[0].position.x, first.x);  // the first three keep their state
  EXPECT_FLOAT_EQ(s.Geometry().Particles()[0].position.y, first.y);

  // Lowering the count only lowers DrawCount. The particle array keeps its five entries.
  s.System().count.SetValue(2);
  EXPECT_EQ(s.Geometry().DrawCount() * 2, 4u);
  EXPECT_EQ(s.Geometry().Particles().size(), 5u);  // the extra ones live on
  s.object->Advance(0.5f);
  const float before = s.Geometry().Particles()[4].position.x;
  s.object->Advance(1.0f);
  EXPECT_NE(s.Geometry().Particles()[4].position.x, before) << "particles beyond the count are still updated";
}

TEST(ParticleGeometry, CountZeroKeepsBuffersAndDrawsNothing) {
  PictureSizeScope picture(800, 600);
  FishSystem s(3);
  // The buffers keep their 6 triangles from count 3, while DrawCount drops to 0.
  s.System().count.SetValue(0);
  EXPECT_EQ(s.Geometry().TriangleCount(), 6u);
  EXPECT_EQ(s.Geometry().DrawCount(), 0u);
  s.object->Advance(0.1f);  // nothing is filled while the array does not match the count
  // A system made with count 0 has no vertices at all, and Advance on it is still required to run.
  FishSystem empty(0);
  EXPECT_EQ(empty.Geometry().VertexCount(), 0u);
  EXPECT_EQ(empty.Geometry().DrawCount(), 0u);
  empty.object->Advance(0.1f);
}

TEST(ParticleGeometry, HostileCountIsCapped) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  // Both the particle array and the draw count stop at kMaxSprites rather than following the
  // count.
  s.System().count.SetValue(4000000000u);
  EXPECT_EQ(s.Geometry().Particles().size(), QX_SpriteArrayT::kMaxSprites);
  EXPECT_EQ(s.Geometry().DrawCount(), QX_SpriteArrayT::kMaxSprites);
}

TEST(ParticleGeometry, FillWritesCornersColourAndFlips) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  SpriteParticle& p = s.Geometry().Particles()[0];
  p.position = {100, 50, 0};
  p.halfWidth = 10;
  p.halfHeight = 5;
  p.right = {1, 0, 0};
  p.up = {0, 1, 0};
  p.colour = 0x80FF0000;
  s.Geometry().FillVertices();
  const DX_V::PCT* v = s.Geometry().Vertices();
  // Each corner is the position plus or minus the half width along right and the half height along
  // up: 100 − 10 = 90 and 50 + 5 = 55. The colour is copied unchanged.
  EXPECT_FLOAT_EQ(v[0].x, 90);
  EXPECT_FLOAT_EQ(v[0].y, 55);
  EXPECT_FLOAT_EQ(v[1].y, 45);
  EXPECT_FLOAT_EQ(v[3].x, 110);
  EXPECT_EQ(v[2].color, 0x80FF0000u);
  EXPECT_FLOAT_EQ(v[0].u, 0);
  EXPECT_FLOAT_EQ(v[0].v, 1);

  // A negative half width mirrors the sprite: its left corner lies to the right.
  p.halfWidth = -10;
  // With halfWidth −10, V1's x is 100 − (−10) = 110.
  s.Geometry().FillVertices();
  EXPECT_FLOAT_EQ(v[1].x, 110);

  p.halfWidth = 10;
  // flipH swaps u between the left and right corners, and flipV below swaps v between the corners
  // of each pair.
  s.System().flipH.value = 1;
  s.Geometry().FillVertices();
  EXPECT_FLOAT_EQ(v[0].u, 1);
  EXPECT_FLOAT_EQ(v[2].u, 0);
  s.System().flipV.value = 1;
  s.Geometry().FillVertices();
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[1].v, 1);
}

TEST(ParticleGeometry, FillAppliesTheTimelineOpacity) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  s.Geometry().Particles()[0].colour = 0x80123456;
  test::TimelineAt(s.System().Timeline(), 1.0f);  // fading in, half way
  s.Geometry().FillVertices();
  // Only the alpha is scaled, by the timeline's opacity: 0x80 at half opacity gives 0x40, and red,
  // green and blue are unchanged.
  EXPECT_EQ(s.Geometry().Vertices()[0].color, 0x40123456u);
}

TEST(ParticleGeometry, StripFramesAdvanceWithAnimTime) {
  PictureSizeScope picture(800, 600);
  FishSystem s(2);
  QX_ParticleSystemCtrl& o = s.System();
  o.stripAnimated = true;
  o.frameCount = 4;
  o.frameRate = 10;
  o.speedPercent.value = 50;  // AnimTime runs with the clock

  struct Step {
    float time;
    uint32_t frame;
  };
  // The frame switches once more than 0.1 units of AnimTime have passed since the last switch.
  const Step steps[] = {{0.05f, 0}, {0.12f, 1}, {0.2f, 1}, {0.25f, 2}, {0.3f, 2}, {0.4f, 3}, {0.55f, 0}};
  for (const Step& step : steps) {
    s.object->Advance(step.time);
    EXPECT_EQ(s.Geometry().frameIndex, step.frame) << "at " << step.time;
    const DX_V::PCT* v = s.Geometry().Vertices();
    for (int sprite = 0; sprite < 2; ++sprite) {  // every sprite shows the same frame
      // With 4 frames, frame f covers u from f × 0.25 to (f + 1) × 0.25 on V1 and V3.
      EXPECT_FLOAT_EQ(v[sprite * 4 + 1].u, step.frame * 0.25f);
      EXPECT_FLOAT_EQ(v[sprite * 4 + 3].u, (step.frame + 1) * 0.25f);
    }
  }
  o.flipH.value = 1;
  // At 0.56, only 0.01 has passed since the last switch, so frame 0 stays, and flipH swaps its u
  // range to 0.25 then 0.
  s.object->Advance(0.56f);
  EXPECT_FLOAT_EQ(s.Geometry().Vertices()[1].u, 0.25f);
  EXPECT_FLOAT_EQ(s.Geometry().Vertices()[3].u, 0.0f);
}

TEST(ParticleGeometry, StripWithoutFrameRateStandsStill) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  s.System().stripAnimated = true;
  s.System().frameCount = 4;
  s.System().frameRate = 0;
  // With frameRate 0, nearly 3 seconds of advancing never leaves frame 0.
  for (float t = 0.1f; t < 3; t += 0.1f) s.object->Advance(t);
  EXPECT_EQ(s.Geometry().frameIndex, 0u);
}

TEST(AnimatedTextureTest, SingleFrameSwitchesToItselfAtItsDuration) {
  AnimatedTexture frames;
  frames.textures.resize(1);
  frames.durations = {0.5f};
  // The times are absolute. Reaching the duration exactly counts as a switch: at 0.5 the single
  // frame wraps back to itself, and the next switch falls at 1.0.
  EXPECT_FALSE(frames.AdvanceFrame(0.4f));
  EXPECT_TRUE(frames.AdvanceFrame(0.5f));
  EXPECT_EQ(frames.currentFrame, 0u);
  EXPECT_FALSE(frames.AdvanceFrame(0.9f));
  EXPECT_TRUE(frames.AdvanceFrame(1.0f));
  AnimatedTexture none;
  // With no frames there is never a switch and no texture.
  EXPECT_FALSE(none.AdvanceFrame(10));
  EXPECT_EQ(none.CurrentTexture(), nullptr);
}

TEST(ParticleGeometry, FrameGatedRefillsOnlyOnFrameSwitches) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  s.System().frameGated.value = 1;
  s.object->Frames().textures.resize(1);
  s.object->Frames().durations = {0.5f};
  s.System().speed.SetValue(100);  // the speed clock runs with the object time
  s.object->Advance(0.1f);
  const float written = s.Geometry().Vertices()[1].x;
  s.object->Advance(0.2f);
  EXPECT_FLOAT_EQ(s.Geometry().Vertices()[1].x, written) << "no switch, no refill";
  // With frameGated set, vertices stay as first written until the frame switches.
  s.object->Advance(0.4f);
  EXPECT_FLOAT_EQ(s.Geometry().Vertices()[1].x, written);
  s.object->Advance(0.5f);  // the speed clock reaches the frame's duration
  const SpriteParticle& p = s.Geometry().Particles()[0];
  EXPECT_NE(s.Geometry().Vertices()[1].x, written)
      << "the frame switched (to itself) and the sprites were written";
  // The refill writes V1 at the particle's current x minus its half width.
  EXPECT_NEAR(s.Geometry().Vertices()[1].x, p.position.x - p.halfWidth, 1e-3);
}

TEST(ParticleGeometry, SyncBoundsSetsThePixelRectangle) {
  PictureSizeScope picture(800, 600);
  FishSystem s(1);
  QX_ParticleSystemCtrl& o = s.System();
  o.relLeft = 0.1f;
  o.relRight = 0.55f;
  o.relTop = 0.25f;
  o.relBottom = 0.999f;
  s.object->SyncBounds();
  // The fractions are of the 800 × 600 picture: 0.1 × 800 = 80, 0.55 × 800 = 440, 0.25 × 600 =
  // 150, and 0.999 × 600 = 599.4 gives 599.
  EXPECT_EQ(o.rect.left.value, 80);
  EXPECT_EQ(o.rect.right.value, 440);
  EXPECT_EQ(o.rect.top.value, 150);
  EXPECT_EQ(o.rect.bottom.value, 599);
}

TEST(ParticleGeometry, RestartClearsPerKindTimes) {
  PictureSizeScope picture(800, 600);
  FishSystem s(2);
  for (float t = 0.5f; t < 3; t += 0.5f) s.object->Advance(t);
  ASSERT_GT(s.Geometry().Particles()[0].timeA, 0);
  // Restart zeroes each particle's timeA and the system's animTime, which 2.5 seconds of advancing
  // had moved past zero.
  s.object->Restart();
  EXPECT_EQ(s.Geometry().Particles()[0].timeA, 0);
  EXPECT_EQ(s.System().animTime, 0);
}

}  // namespace
}  // namespace gk
