// Frame trees and the animations of butterflies, clocks and leaves, step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects3d/QX_3D_Obj_Ctrl.h"
#include "objects3d/QX_3D_in_2D_array.h"
#include "objects3d/QX_ButterflyConstructor.h"
#include "objects3d/QX_ClockConstructor.h"
#include "particles/ParticleTestSupport.h"

namespace gk {
namespace {

constexpr float kPi = 3.1415927f;

void ExpectNear(const Matrix& a, const Matrix& b, float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

// SetTarget picks the sign of the rate from the direction to the target and uses the magnitude of
// a non-zero new rate; MoveToward then steps by rate × dt, stopping on the target. Worked: from 0
// at rate 10 for 0.1 s gives 1; a rate of -30 becomes 30 and gives 3; 4.5 + 10 would pass 5, so it
// stops at 5; -180 toward 180 at 350 for 0.5 s reaches -5, going the long way round.
TEST(EasedValue, MovesTowardItsTargetWithoutPassingIt) {
  struct Case {
    EasedValue start;
    float target, rate, dt;
    float value, signedRate;
  };
  const Case cases[] = {
      {{0, 0, 10}, 5, 0, 0.1f, 1, 10},          // rate kept, toward a higher target
      {{0, 0, 10}, -5, 0, 0.1f, -1, -10},       // the sign follows the direction
      {{0, 0, 10}, 5, -30, 0.1f, 3, 30},        // a new rate, made positive
      {{4.5f, 0, 10}, 5, 0, 1.0f, 5, 10},       // stops on the target
      {{-180, 0, 350}, 180, 0, 0.5f, -5, 350},  // no wrapping: a full turn from -180 to 180
  };
  for (const Case& c : cases) {
    EasedValue v = c.start;
    v.SetTarget(c.target, c.rate);
    EXPECT_FLOAT_EQ(v.Rate, c.signedRate);
    v.MoveToward(c.dt);
    EXPECT_FLOAT_EQ(v.Value, c.value);
  }
  // A value already on its target stays there, whatever its rate.
  EasedValue still{7, 7, 100};
  still.MoveToward(1);
  EXPECT_FLOAT_EQ(still.Value, 7);
}

// A butterfly object without a device: no meshes, but every frame tree and animation.
struct Butterflies {
  // count and speed are set on the fields directly, before CreateRenderObject, so the object is
  // built with them.
  explicit Butterflies(uint32_t count = 1, uint32_t speed = 50) {
    ctrl.count.value = count;
    ctrl.speedPercent.value = speed;
    object = ctrl.CreateRenderObject();
    array = static_cast<QX_3DObjArray*>(object.get());
  }
  // Tests change frameStep, wingScale and count through the constructor the render object reports,
  // reached through the array's Ctrl().
  QX_ButterflyConstructor& Owner() { return static_cast<QX_ButterflyConstructor&>(array->Ctrl()); }
  QX_Frame& Root(size_t i = 0) { return *array->Instances()[i]; }
  AC_Butterfly& Flight(size_t i = 0) { return static_cast<AC_Butterfly&>(*Root(i).Animation); }

  // Declared first, so the 1920 × 1080 picture size is in force before ctrl and the object are
  // made, and until after they are gone.
  test::PictureSizeScope picture{1920, 1080};
  QX_ButterflyConstructor ctrl;
  std::unique_ptr<QX_ABObj> object;
  QX_3DObjArray* array = nullptr;
};

// Each Animate call moves the wing angle by one step; the angles of 30 frames are collected so the
// up and down phases can be checked in turn.
TEST(Butterfly, WingsBeatSevenDegreesUpAndElevenPointTwoDown) {
  Butterflies b;
  AC_Butterfly& f = b.Flight();
  f.Position = {960, 540, 0};
  b.Owner().frameStep = 0.01f;  // AnimTime stays 0: no decision is due
  std::vector<float> angles;
  for (int i = 0; i < 30; ++i) {
    f.Animate(b.Root());
    angles.push_back(f.WingAngle);
  }
  // Up by 7 until past 55 (56 after eight frames), then down by 11.2 until past -55, then up again.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(angles[i], 7.0f * (i + 1), 1e-3f);
  // 56 is the angle after the eighth frame (index 7); the loop then subtracts 11.2 per frame:
  // 44.8, 33.6 … -56, the first value below -55.
  float a = 56;
  size_t i = 8;
  for (; a >= -55; ++i) {
    a -= 11.2f;
    EXPECT_NEAR(angles[i], a, 1e-3f) << "frame " << i;
  }
  // The frame after -56 turns back up by 7, to -49.
  EXPECT_NEAR(angles[i], a + 7, 1e-3f);
  // The wings follow the angle: the first turned by it, the second mirrored.
  const Matrix R = MatrixRotationZ(f.WingAngle * 2 * kPi / 360);
  ExpectNear(f.wings[0]->WingMatrix, R);
  ExpectNear(f.wings[1]->WingMatrix, R * MatrixScaling(-1, 1, 1));
  // Each wing's flag follows the sign of the angle; at exactly 0 neither flag is set.
  EXPECT_EQ(f.wings[0]->flag, f.WingAngle > 0);
  EXPECT_EQ(f.wings[1]->flag, f.WingAngle < 0);
}

TEST(Butterfly, WingFramesAreTheRootsWorldTurnedByTheWing) {
  Butterflies b;
  b.Owner().wingScale = 1.0f;
  // One Advance computes every World matrix of the tree.
  b.array->Advance(0.05f);
  QX_Frame& root = b.Root();
  ASSERT_EQ(root.Children.size(), 2u);
  const auto& f = b.Flight();
  // Each wing's world is its Local, then the wing turn, then the root's world, multiplied in that
  // order.
  ExpectNear(root.Children[0]->World, root.Children[0]->Local * f.wings[0]->WingMatrix * root.World);
  ExpectNear(root.Children[1]->World, root.Children[1]->Local * f.wings[1]->WingMatrix * root.World);
  // The root is drawn at the butterfly's position.
  EXPECT_NEAR(root.World.m[3][0], f.Position.x, 0.5f);
  // The butterfly stays in the picture plane.
  EXPECT_EQ(f.Position.z, 0.0f);
}

TEST(Butterfly, StandsStillAtSpeedZero) {
  Butterflies b(1, 0);
  AC_Butterfly& f = b.Flight();
  const Vector3 start = f.Position;
  const float angle = f.WingAngle;
  // The mirror replays the seeded generator, so a match after the run shows that no random number
  // was drawn.
  test::RandomMirror mirror = test::Seeded(5);
  for (int i = 1; i <= 50; ++i) b.array->Advance(i * 0.1f);
  EXPECT_EQ(f.Position.x, start.x);
  EXPECT_EQ(f.Position.y, start.y);
  EXPECT_EQ(f.WingAngle, angle);
  EXPECT_EQ(f.LastDecision, 0.0f);
  EXPECT_EQ(Rand15(), mirror.Next()) << "no decision drew a number";
}

TEST(Butterfly, DecidesAtMostOncePerQuarterSecond) {
  Butterflies b(1, 50);
  AC_Butterfly& f = b.Flight();
  test::Seeded(9);
  std::vector<float> decisions;
  for (int i = 1; i <= 400; ++i) {
    b.array->Advance(i * 0.02f);
    // A decision is recorded each time LastDecision takes a new value.
    if (decisions.empty() ? f.LastDecision != 0 : f.LastDecision != decisions.back())
      decisions.push_back(f.LastDecision);
  }
  ASSERT_GT(decisions.size(), 3u);
  // Over 8 s of 0.02 s steps, successive decisions lie more than a quarter second apart, allowing
  // for float rounding.
  for (size_t i = 1; i < decisions.size(); ++i) EXPECT_GT(decisions[i] - decisions[i - 1], 0.25f - 1e-4f);
}

TEST(Butterfly, KeepsDecidingWhenItsSlideIsShownAgain) {
  Butterflies b(1, 50);
  AC_Butterfly& f = b.Flight();
  test::Seeded(9);
  for (int i = 1; i <= 200; ++i) b.array->Advance(i * 0.02f);
  // After 4 s, the last decision lies beyond 3 s on the old clock.
  ASSERT_GT(f.LastDecision, 3.0f);
  b.array->Restart();  // the slide comes round again: the Owner's clocks start from 0
  for (int i = 1; i <= 50; ++i) b.array->Advance(i * 0.02f);
  // A decision between 0.25 and 1 s can only come from the new clock.
  EXPECT_LT(f.LastDecision, 1.0f) << "decisions go on after the restart";
  EXPECT_GT(f.LastDecision, 0.25f);
}

TEST(Butterfly, TurnsBackAtTheEdgesOfItsRectangle) {
  struct Case {
    float x;
    float course;
  };
  // -10 lies left of the picture and 1930 right of its 1920 width; the target course turns back
  // inward, to 0 or -180.
  const Case cases[] = {{-10, 0}, {1930, -180}};
  for (const Case& c : cases) {
    Butterflies b;
    AC_Butterfly& f = b.Flight();
    f.Position = {c.x, 540, 0};
    f.Course.Value = f.Course.Target = 90;  // no horizontal progress
    b.Owner().frameStep = 0.01f;
    f.Animate(b.Root());
    EXPECT_NEAR(f.Position.x, c.x, 1e-3f) << "a course of 90 degrees goes into the picture, not across";
    EXPECT_FLOAT_EQ(f.Course.Target, c.course);
    // The turn and the climb to airspeed 300 happen at set rates, whatever the butterfly's speed
    // setting.
    EXPECT_FLOAT_EQ(std::fabs(f.Course.Rate), 350);
    EXPECT_FLOAT_EQ(f.Airspeed.Target, 300);
  }
}

TEST(Butterfly, CountChangesAppendNewAndRemoveOldestInstances) {
  Butterflies b(1);
  QX_Frame* first = &b.Root(0);
  b.Owner().count.SetValue(3);
  // Growing from 1 to 3 appends instances, so the first root keeps its address.
  ASSERT_EQ(b.array->Instances().size(), 3u);
  EXPECT_EQ(&b.Root(0), first);
  QX_Frame* newest = &b.Root(2);
  // Mesh list 0 holds one frame per butterfly (its root), list 1 two (its wing frames).
  EXPECT_EQ(b.array->MeshLists()[0].Frames.size(), 3u);
  EXPECT_EQ(b.array->MeshLists()[1].Frames.size(), 6u);
  // Shrinking removes from the front: the newest instance survives.
  b.Owner().count.SetValue(1);
  ASSERT_EQ(b.array->Instances().size(), 1u);
  EXPECT_EQ(&b.Root(0), newest) << "the two oldest went";
  EXPECT_EQ(b.array->MeshLists()[0].Frames.size(), 1u);
  EXPECT_EQ(b.array->MeshLists()[1].Frames.size(), 2u);
  EXPECT_EQ(b.array->MeshLists()[0].Frames[0], newest);
  EXPECT_EQ(b.array->MeshLists()[1].Frames[0], newest->Children[0].get());
}

TEST(Clock, HandAnglesFollowTheLocalTime) {
  struct Case {
    LocalClockTime t;
    float hour, minute;
  };
  // Hour = (h mod 12) × 30 + m × 0.5, seconds ignored: 15:45:30 gives 90 + 22.5 = 112.5. Minute =
  // m × 6 + s × 0.1: 45 × 6 + 3 = 273.
  const Case cases[] = {{{15, 45, 30}, 112.5f, 273.0f},
                        {{0, 0, 0}, 0, 0},
                        {{12, 30, 0}, 15, 180},
                        {{23, 59, 59}, 359.5f, 359.9f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(HourHandAngle(c.t), c.hour, 1e-3f);
    EXPECT_NEAR(MinuteHandAngle(c.t), c.minute, 1e-3f);
  }
}

TEST(Clock, ItsSquareFollowsSizeAndCentre) {
  test::PictureSizeScope picture(1920, 1080);
  QX_ClockConstructor clock;
  // The centre defaults to the middle of the picture.
  EXPECT_EQ(clock.clockRect.centreX.value, 960);
  EXPECT_EQ(clock.clockRect.centreY.value, 540);
  auto object = clock.CreateRenderObject();
  auto& owner = static_cast<QX_ClockConstructor&>(static_cast<QX_3DObjArray&>(*object).Ctrl());
  const MediaRectangle& r = owner.clockRect;
  // The default square is 400 pixels wide, 200 each side of the centre.
  EXPECT_EQ(r.left.value, 760);
  EXPECT_EQ(r.right.value, 1160);
  EXPECT_EQ(r.top.value, 340);
  EXPECT_EQ(r.bottom.value, 740);
  // HitTest includes the rectangle's edges.
  EXPECT_TRUE(owner.HitTest(760, 740));
  EXPECT_FALSE(owner.HitTest(759, 500));
  std::array<Vector3, 4> quad;
  owner.BoundsQuad(quad);
  // Corner 0 is left-bottom, corner 3 right-top.
  EXPECT_EQ(quad[0].x, 760);
  EXPECT_EQ(quad[0].y, 740);
  EXPECT_EQ(quad[3].x, 1160);
  EXPECT_EQ(quad[3].y, 340);

  // 201 / 2 = 100, so 960 ± 100 gives 860 and 1060.
  owner.size.SetValue(201);  // half of it in whole pixels
  EXPECT_EQ(r.left.value, 860);
  EXPECT_EQ(r.right.value, 1060);
  owner.clockRect.centreX.SetValue(100);
  EXPECT_EQ(r.left.value, 0);
  EXPECT_EQ(r.right.value, 200);
  object->Advance(0.1f);
  const QX_Frame& face = *static_cast<QX_3DObjArray&>(*object).Instances()[0];
  // Advance places the face on the centre set after the object was made.
  EXPECT_FLOAT_EQ(face.World.m[3][0], 100) << "the face is drawn on the new centre";
  EXPECT_FLOAT_EQ(face.World.m[3][1], 540);

  owner.size.SetValue(0xFFFFFFFFu);  // no overflow from a size no clock has
  // Left stays below 0 and right above it, so the half size has not wrapped round.
  EXPECT_LT(r.left.value, 0);
  EXPECT_GT(r.right.value, 0);
}

TEST(Leaves, DirectionNamesTheDirectionOfMotionOnScreen) {
  struct Case {
    uint32_t angle;
    float along[2], across[2];
  };
  // Angles count counter-clockwise with y growing down the screen, so 90 moves up. Across is along
  // turned a quarter: along (cos a, -sin a), across (-sin a, -cos a).
  const Case cases[] = {
      {0, {1, 0}, {0, -1}}, {90, {0, -1}, {-1, 0}}, {180, {-1, 0}, {0, 1}}, {270, {0, 1}, {1, 0}}};
  for (const Case& c : cases) {
    LeafSettings s;
    s.SetLeafDirection(c.angle);
    EXPECT_NEAR(s.driftAlong[0], c.along[0], 1e-6f) << c.angle;
    EXPECT_NEAR(s.driftAlong[1], c.along[1], 1e-6f) << c.angle;
    EXPECT_NEAR(s.driftAcross[0], c.across[0], 1e-6f) << c.angle;
    EXPECT_NEAR(s.driftAcross[1], c.across[1], 1e-6f) << c.angle;
  }
}

// The generator is seeded before the leaf is made, so each field can be checked against the
// mirror's draws in the order the constructor takes them.
TEST(Leaves, ALeafIsMadeFromRandomDrawsInOrder) {
  test::PictureSizeScope picture(800, 600);
  LeafSettings settings;
  test::RandomMirror m = test::Seeded(21);
  QX_LeafFallAnim leaf(settings);
  EXPECT_FLOAT_EQ(leaf.DriftMatrix.m[3][0], m.Range(0, 800));
  EXPECT_FLOAT_EQ(leaf.DriftMatrix.m[3][1], m.Range(0, 600));
  EXPECT_FLOAT_EQ(leaf.SwayValue, m.Next() / 32767.0f * 2 - 1);
  EXPECT_FLOAT_EQ(leaf.DriftFactor, m.Next() / 32767.0f * 0.06f + 0.07f);
  // Each spin draws a sign, then a magnitude of 7 plus up to 3; its angle starts equal to its
  // rate.
  for (const auto* spin : {&leaf.SpinX, &leaf.SpinY, &leaf.SpinZ}) {
    const float s = m.Next() % 2 == 1 ? -1.0f : 1.0f;
    const float v = s * (m.Next() / 32767.0f * 3 + 7);
    EXPECT_FLOAT_EQ(spin->rate, v);
    EXPECT_FLOAT_EQ(spin->angle, v);
  }
  // Each swing first draws 0 or 1, so a swing can have a rate of 0; then a sign, then a magnitude
  // of 3 plus up to 4.
  for (const auto* spin : {&leaf.WobbleY, &leaf.WobbleX}) {
    const float b = static_cast<float>(m.Next() % 2);
    const float s = m.Next() % 2 == 1 ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(spin->rate, b * s * (m.Next() / 32767.0f * 4 + 3));
  }
  // Nothing beyond these draws was taken.
  EXPECT_EQ(Rand15(), m.Next());
}

// One leaf drifting down at a known place, with the sway and the swings still.
struct OneLeaf {
  // Direction 270 drifts straight down the screen; the clock is set to 0 before the leaf is made,
  // and drift factor, position and mesh radius are fixed afterwards, replacing the random draws.
  OneLeaf() {
    settings.SetLeafDirection(270);
    settings.leafSize.value = 40;
    SetLeafClock(0);
    leaf = std::make_unique<QX_LeafFallAnim>(settings);
    leaf->DriftFactor = 0.1f;
    leaf->DriftMatrix = MatrixTranslation(100, 100, 0);
    frame.sphere.radius = 50;
  }
  // The leaf reads the shared leaf clock, so it is set before each Animate, whose result becomes
  // the frame's world.
  void Step(float t) {
    SetLeafClock(t);
    frame.World = leaf->Animate(frame);
  }
  test::PictureSizeScope picture{800, 600};
  LeafSettings settings;
  std::unique_ptr<QX_LeafFallAnim> leaf;
  QX_Frame frame;
};

TEST(Leaves, DriftTwoHundredFiftyPixelsASecondStraightDown) {
  OneLeaf l;
  l.Step(0.1f);
  EXPECT_NEAR(l.leaf->DriftMatrix.m[3][0], 100, 1e-3f);
  EXPECT_NEAR(l.leaf->DriftMatrix.m[3][1], 125, 1e-3f);  // 50 × 0.1 × 50 = 250 px/s
  // A pause of 3 s moves the leaf by 0.2 s only.
  l.Step(3.1f);
  EXPECT_FLOAT_EQ(l.leaf->DriftStep, 0.2f);
  EXPECT_NEAR(l.leaf->DriftMatrix.m[3][1], 175, 1e-3f);
  // The leaf is drawn at its drift position, scaled to LeafSize (40 px across a radius-50 mesh).
  EXPECT_NEAR(l.frame.World.m[3][0], 100, 50.5f);
  const Vector3 edge = Vec3TransformNormal(Vector3{50, 0, 0}, l.frame.World);
  // 40 px across a mesh of radius 50 is a scale of 0.4, so an edge 50 out lies 20 from the centre.
  EXPECT_NEAR(std::sqrt(Vec3Dot(edge, edge)), 20, 1e-3f);
}

TEST(Leaves, ALeafBelowThePictureComesBackAboveIt) {
  OneLeaf l;
  // The margin is 20, half of leafSize 40.
  l.leaf->DriftMatrix = MatrixTranslation(300, 621, 0);  // past 600 + 20
  test::RandomMirror m = test::Seeded(3);
  l.Step(0.1f);
  EXPECT_FLOAT_EQ(l.leaf->DriftMatrix.m[3][1], -20) << "and does not move in that step";
  // The new x is the first draw after seeding.
  EXPECT_FLOAT_EQ(l.leaf->DriftMatrix.m[3][0], m.Range(0, 800));
  l.leaf->DriftMatrix = MatrixTranslation(300, 619, 0);  // not yet past the margin
  l.Step(0.2f);
  // 0.1 s at 250 px/s adds 25: 619 becomes 644.
  EXPECT_NEAR(l.leaf->DriftMatrix.m[3][1], 644, 1e-3f);
}

TEST(Leaves, WithoutSwayTheSwingsStandStillAndTheSwayKeepsItsValue) {
  OneLeaf l;
  // Both swings start with a non-zero angle and rate.
  l.leaf->WobbleX = {5, 5};
  l.leaf->WobbleY = {-4, -4};
  const float sway = l.leaf->SwayValue;
  const float spin = l.leaf->SpinX.angle;
  for (int i = 1; i <= 100; ++i) l.Step(i * 0.1f);
  EXPECT_EQ(l.leaf->WobbleX.angle, 5);
  EXPECT_EQ(l.leaf->WobbleY.angle, -4);
  EXPECT_EQ(l.leaf->SwayValue, sway) << "LeafSwayRate 0 never changes the sway";
  EXPECT_NE(l.leaf->SpinX.angle, spin) << "the spins turn";
}

TEST(Leaves, AMeshWithoutExtentDrawsTheLeafAtNoSize) {
  OneLeaf l;
  // A radius of 0 would make the size-to-radius scale divide by zero; the world matrix must still
  // be finite, with zero scale.
  l.frame.sphere.radius = 0;
  l.Step(0.1f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(l.frame.World.m[r][c]));
  EXPECT_EQ(l.frame.World.m[0][0], 0);
}

TEST(Leaves, CountIsAppliedWhenTheObjectIsMade) {
  test::PictureSizeScope picture(800, 600);
  struct Case {
    uint32_t count;
    size_t leaves;
  };
  // The largest count is capped at kMaxLeaves.
  const Case cases[] = {{0, 0}, {7, 7}, {0xFFFFFFFFu, QX_3D_in_2D_array::kMaxLeaves}};
  for (const Case& c : cases) {
    QX_3D_in_2D_array_Constructor ctrl;
    ctrl.count.value = c.count;
    auto object = ctrl.CreateRenderObject();
    auto& leaves = static_cast<QX_3D_in_2D_array&>(*object);
    EXPECT_EQ(leaves.LeafMesh().Children.size(), c.leaves);
    // The render object is linked back into the constructor it was made from.
    EXPECT_EQ(leaves.Ctrl().renderObject, &leaves);
    ctrl.count.SetValue(3);
    EXPECT_EQ(leaves.LeafMesh().Children.size(), c.leaves) << "later changes do not apply";
  }
}

}  // namespace
}  // namespace gk
