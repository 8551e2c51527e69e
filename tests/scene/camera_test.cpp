// The slide camera: its clock, its random pan segments and what it does to the drawn picture.
#include <gtest/gtest.h>

#include <cmath>

#include "params/Random.h"
#include "scene/QXM_Camera.h"
#include "scene/SceneTestSupport.h"
#include "scene/ViewState.h"

namespace gk {
namespace {

TEST(CameraTest, DisabledCameraStandsStill) {
  QXM_Camera camera;  // Enabled 0, as the shows we carry have it
  camera.ResetCamera();
  ViewState vs;
  vs.Layout(1920, 1080, 1280, 720, kPictureFill, false, 1280, 720);
  for (float t : {0.0f, 0.5f, 3.0f, 10.0f}) {
    CameraPose pose = camera.Update(t);
    EXPECT_EQ(pose.z, 1);
    EXPECT_EQ(pose.bx, 0);
    EXPECT_EQ(pose.by, 0);
    vs.SetCamera(pose);
    EXPECT_TRUE(vs.CameraMatrix == MatrixIdentity());
  }
}

TEST(CameraTest, ClockStepsAreClampedAndScaled) {
  struct Case {
    uint32_t speed;
    float t1, t2, clock;
  };
  const Case cases[] = {
      {50, 1.0f, 1.1f, 0.3f},   // real time; the first step of 1.0 counts 0.2
      {100, 1.0f, 1.1f, 0.6f},  // twice as fast: 0.2 × 2 + 0.1 × 2
      {50, 1.0f, 4.0f, 0.4f},   // a 3 s gap counts 0.2
      {50, 1.0f, 0.5f, 0.2f},   // time going backwards: no step
  };
  for (const auto& c : cases) {
    QXM_Camera camera;
    camera.Speed = c.speed;
    camera.Update(c.t1);
    camera.Update(c.t2);
    EXPECT_NEAR(camera.Clock, c.clock, 1e-5) << c.speed << " " << c.t1 << " -> " << c.t2;
  }
}

TEST(CameraTest, SegmentsArePausesOrMovesWithinRange) {
  SeedRandom(7);
  QXM_Camera camera;
  camera.Enabled = 1;
  camera.ResetCamera();
  int pauses = 0, moves = 0;
  float lastEnd = -1;
  for (int frame = 0; frame < 30 * 120; ++frame) {
    CameraPose pose = camera.Update(frame / 30.0f);
    EXPECT_FLOAT_EQ(pose.z, 1.2f);
    ASSERT_LE(std::fabs(pose.bx), 1.0f);
    ASSERT_LE(std::fabs(pose.by), 1.0f);
    if (camera.SegmentEnd != lastEnd) {
      const float span = camera.SegmentEnd - camera.SegmentStart;
      if (std::fabs(span - 0.5f) < 1e-4) {
        ++pauses;
        EXPECT_EQ(camera.X0, camera.X1);
      } else {
        ++moves;
        EXPECT_GE(span, 5.0f - 1e-4);
        EXPECT_LE(span, 7.0f + 1e-4);
      }
      lastEnd = camera.SegmentEnd;
    }
  }
  EXPECT_GT(moves, 5);
  EXPECT_GT(pauses + moves, 10);
  // The first update after an activation starts a segment at once, from the centre.
  camera.ResetCamera();
  EXPECT_EQ(camera.SegmentEnd, 0);
  camera.Update(200.0f);
  EXPECT_GT(camera.SegmentEnd, camera.SegmentStart);
  EXPECT_EQ(camera.X0, 0);
  EXPECT_EQ(camera.Y0, 0);
}

TEST(CameraTest, UnzoomedPanShiftsByItsValue) {
  ViewState vs;
  vs.Layout(1920, 1080, 1920, 1080, kPictureFit, false, 1920, 1080);
  vs.SetCamera({1.0f, 0.5f, -0.25f});
  // With z = 1 the centring offsets vanish and x' = u × bx, where u is 0 for an unshifted layout.
  EXPECT_NEAR(vs.CameraMatrix(3, 0), 0, 1e-4);
  EXPECT_NEAR(vs.CameraMatrix(3, 1), 0, 1e-4);
  // Zoomed, the pan ends put the picture's edges on the target's edges.
  vs.SetCamera({1.2f, -1, -1});
  Vector3 topLeft = Vec3TransformCoord({0, 0, 0}, vs.World());
  EXPECT_NEAR(topLeft.x, 0, 1e-2);
  EXPECT_NEAR(topLeft.y, 0, 1e-2);
  vs.SetCamera({1.2f, 1, 1});
  Vector3 bottomRight = Vec3TransformCoord({1920, 1080, 0}, vs.World());
  EXPECT_NEAR(bottomRight.x, 1920, 1e-1);
  EXPECT_NEAR(bottomRight.y, 1080, 1e-1);
}

// A checkerboard, so that any move shows.
std::vector<uint8_t> Checker() {
  return test::MakePng(
      320, 180, [](uint32_t x, uint32_t y) { return ((x / 20 + y / 20) % 2) ? 0xE0E0E0u : 0x2040C0u; });
}

TEST(CameraRenderTest, EnabledCameraMovesAndFillAlwaysCovers) {
  SeedRandom(1);
  std::vector<test::SlideSetup> slides(1);
  slides[0].picture = Checker();
  slides[0].camera = true;
  slides[0].speed = 100;  // twice real time, so a move takes 2.5 to 3.5 s
  test::ShowRunner runner(test::MakeShowBytes(std::move(slides)), 160, 90, kPictureFill);
  ASSERT_TRUE(runner.Ok());
  std::vector<uint8_t> first;
  int differing = 0;
  for (int frame = 0; frame <= 30 * 12; ++frame) {
    gfx::Pixels px = runner.Frame(frame / 30.0f);
    if (frame == 0)
      first = px.rgba;
    else if (frame % 30 == 0 && px.rgba != first)
      ++differing;
    if (frame == 90) test::SavePng(px, "camera_3s");
    if (frame % 15 != 0) continue;
    // Neither the clear colour nor black shows anywhere on the edges: the picture covers the target.
    for (uint32_t x = 0; x < 160; x += 4)
      for (uint32_t y : {0u, 89u}) {
        const uint32_t c = px.At(x, y);
        ASSERT_FALSE(test::Near(c, 0x000000, 10) || test::Near(c, 0xF00FFF, 10))
            << "frame " << frame << " at " << x << "," << y;
      }
    for (uint32_t y = 0; y < 90; y += 4)
      for (uint32_t x : {0u, 159u}) {
        const uint32_t c = px.At(x, y);
        ASSERT_FALSE(test::Near(c, 0x000000, 10) || test::Near(c, 0xF00FFF, 10))
            << "frame " << frame << " at " << x << "," << y;
      }
  }
  EXPECT_GE(differing, 8);
}

TEST(CameraRenderTest, DisabledCameraGivesTheSameFrameEveryTime) {
  std::vector<test::SlideSetup> slides(1);
  slides[0].picture = Checker();
  test::ShowRunner runner(test::MakeShowBytes(std::move(slides)), 160, 90, kPictureFill);
  ASSERT_TRUE(runner.Ok());
  const auto first = runner.Frame(0).rgba;
  for (float t : {1.0f, 4.0f, 9.5f}) EXPECT_EQ(runner.Frame(t).rgba, first) << t;
}

TEST(CameraRenderTest, ZoomZeroDrawsThePictureAtItsOwnSize) {
  // A camera with Zoom 0 takes it as 100 %: the picture shows unzoomed, no pixel is left undrawn.
  for (uint32_t zoom : {0u, 100u}) {
    SeedRandom(1);
    std::vector<test::SlideSetup> slides(1);
    slides[0].picture = Checker();
    slides[0].camera = true;
    slides[0].zoom = zoom;
    slides[0].speed = 0;  // no pan: the two frames compare pixel for pixel
    test::ShowRunner runner(test::MakeShowBytes(std::move(slides)), 160, 90, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    gfx::Pixels px = runner.Frame(1.5f);
    if (zoom == 0) test::SavePng(px, "camera_zoom0");
    for (uint32_t y = 0; y < 90; y += 3)
      for (uint32_t x = 0; x < 160; x += 3) {
        const uint32_t c = px.At(x, y);
        ASSERT_TRUE(test::Near(c, 0xE0E0E0, 40) || test::Near(c, 0x2040C0, 40))
            << "zoom " << zoom << " at " << x << "," << y << ": " << std::hex << c;
      }
    // 320 × 180 shown in 160 × 90: each 20-pixel check is 10 pixels wide.
    EXPECT_TRUE(test::Near(px.At(5, 5), 0x2040C0, 40)) << zoom;
    EXPECT_TRUE(test::Near(px.At(15, 5), 0xE0E0E0, 40)) << zoom;
  }
}

}  // namespace
}  // namespace gk
