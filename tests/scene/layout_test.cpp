// Where the picture lands on the target in each picture position mode: the layout arithmetic, and the
// same on real pixels from the headless device.
#include <gtest/gtest.h>

#include <cmath>

#include "params/PictureSize.h"
#include "scene/SceneDocument.h"
#include "scene/SceneLayout.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

struct LayoutCase {
  const char* name;
  uint32_t w, h;
  int32_t W, H, mode;
  float x0, y0, x1, y1, s, sx, sy;
};

TEST(SceneLayoutTest, FitRectangleScaleAndZoom) {
  const float fill = 1024.0f / 720.0f;
  const LayoutCase cases[] = {
      {"same size, stretch", 1920, 1080, 1920, 1080, kPictureStretch, 0, 0, 1920, 1080, 1, 1, 1},
      {"same size, fit", 1920, 1080, 1920, 1080, kPictureFit, 0, 0, 1920, 1080, 1, 1, 1},
      {"same size, fill", 1920, 1080, 1920, 1080, kPictureFill, 0, 0, 1920, 1080, 1, 1, 1},
      {"wide on 5:4, stretch", 1920, 1080, 1280, 1024, kPictureStretch, 0, 152, 1280, 872, 1.5f, 1, fill},
      {"wide on 5:4, fit", 1920, 1080, 1280, 1024, kPictureFit, 0, 152, 1280, 872, 1.5f, 1, 1},
      {"wide on 5:4, fill", 1920, 1080, 1280, 1024, kPictureFill, 0, 152, 1280, 872, 1.5f, fill, fill},
      {"portrait, fit", 1000, 2000, 1920, 1080, kPictureFit, 690, 0, 1230, 1080, 2000.0f / 1080, 1, 1},
      {"portrait, fill", 1000, 2000, 1920, 1080, kPictureFill, 690, 0, 1230, 1080, 2000.0f / 1080,
       1920.0f / 540, 1920.0f / 540},
      {"equal aspect", 640, 512, 1280, 1024, kPictureFill, 0, 0, 1280, 1024, 0.5f, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneLayout l = ComputeSceneLayout(c.w, c.h, c.W, c.H, c.mode, false, c.W, c.H);
    EXPECT_NEAR(l.x0, c.x0, 1e-3);
    EXPECT_NEAR(l.y0, c.y0, 1e-3);
    EXPECT_NEAR(l.x1, c.x1, 1e-3);
    EXPECT_NEAR(l.y1, c.y1, 1e-3);
    EXPECT_NEAR(l.s, c.s, 1e-5);
    EXPECT_NEAR(l.sx, c.sx, 1e-4);
    EXPECT_NEAR(l.sy, c.sy, 1e-4);
    // Every mode keeps the picture centre on the target centre.
    float cx, cy;
    LayoutPictureToTarget(l, c.w / 2.0f, c.h / 2.0f, cx, cy);
    EXPECT_NEAR(cx, c.W / 2.0f, 1e-2);
    EXPECT_NEAR(cy, c.H / 2.0f, 1e-2);
  }
}

TEST(SceneLayoutTest, MissingPictureOrTargetNeverGivesNaN) {
  for (auto [w, h, W, H] : {std::array<int, 4>{0, 0, 1280, 720}, {1920, 1080, 0, 0}, {0, 5, 0, 7}}) {
    for (int mode = 0; mode < 4; ++mode) {
      SceneLayout l = ComputeSceneLayout(w, h, W, H, mode, false, W, H);
      for (float v :
           {l.x0, l.y0, l.x1, l.y1, l.s, l.sx, l.sy, l.tx, l.ty, l.baseX, l.baseY, l.ratioX, l.ratioY})
        EXPECT_TRUE(std::isfinite(v)) << w << "x" << h << " on " << W << "x" << H << " mode " << mode;
    }
  }
}

// A 1920 × 1080 picture: green, with a red band on its left edge and a blue band on its right.
constexpr uint32_t kGreen = 0x00C800, kRed = 0xFF0000, kBlue = 0x0000FF;
std::vector<uint8_t> BandedPicture(uint32_t w, uint32_t h) {
  return test::MakePng(w, h, [w](uint32_t x, uint32_t) {
    return x < 60 ? kRed : x >= w - 60 ? kBlue : kGreen;
  });
}

gfx::Pixels RenderFirstShowFrame(const std::vector<uint8_t>& picture, uint32_t W, uint32_t H, int32_t mode) {
  std::vector<test::SlideSetup> slides(1);
  slides[0].picture = picture;
  const auto bytes = test::MakeShowBytes(std::move(slides));
  test::ShowRunner runner(bytes, W, H, mode);
  EXPECT_TRUE(runner.Ok());
  if (!runner.Ok()) return {};
  return runner.Frame(0);
}

TEST(SceneLayoutRenderTest, WidePictureOnFiveByFourTarget) {
  const auto picture = BandedPicture(1920, 1080);
  {
    SCOPED_TRACE("fit: whole picture, black bars above and below");
    auto px = RenderFirstShowFrame(picture, 1280, 1024, kPictureFit);
    ASSERT_EQ(px.width, 1280u);
    test::SavePng(px, "layout_fit_1280x1024");
    test::ExpectColours(px, {
                                {640, 100, 0x000000},  // top bar
                                {640, 150, 0x000000},
                                {640, 154, kGreen},  // the picture starts at y = 152
                                {640, 869, kGreen},
                                {640, 875, 0x000000},  // bottom bar from y = 872
                                {5, 512, kRed},        // the left band is on screen: 60 / 1.5 = 40 px
                                {35, 512, kRed},
                                {45, 512, kGreen},
                                {1275, 512, kBlue},
                            });
  }
  {
    SCOPED_TRACE("fill: covers the target, left and right cropped");
    auto px = RenderFirstShowFrame(picture, 1280, 1024, kPictureFill);
    test::SavePng(px, "layout_fill_1280x1024");
    test::ExpectColours(
        px, {{0, 0, kGreen}, {1279, 0, kGreen}, {0, 1023, kGreen}, {1279, 1023, kGreen}, {640, 512, kGreen}});
  }
  {
    SCOPED_TRACE("stretch: the whole picture on the whole target");
    auto px = RenderFirstShowFrame(picture, 1280, 1024, kPictureStretch);
    test::SavePng(px, "layout_stretch_1280x1024");
    test::ExpectColours(
        px, {{0, 0, kRed}, {2, 1023, kRed}, {1279, 0, kBlue}, {640, 0, kGreen}, {640, 1023, kGreen}});
  }
}

TEST(SceneLayoutRenderTest, PortraitPictureGetsSideBarsInFitAndCoversInFill) {
  const auto picture = BandedPicture(500, 1000);
  auto fit = RenderFirstShowFrame(picture, 960, 540, kPictureFit);
  ASSERT_EQ(fit.width, 960u);
  test::SavePng(fit, "layout_portrait_fit");
  // Fit rectangle: width 270, from x = 345 to 615.
  test::ExpectColours(
      fit,
      {{340, 270, 0x000000}, {620, 270, 0x000000}, {348, 270, kRed}, {480, 270, kGreen}, {612, 270, kBlue}});
  auto fill = RenderFirstShowFrame(picture, 960, 540, kPictureFill);
  test::SavePng(fill, "layout_portrait_fill");
  // Zoomed by 960 / 270: the picture's full width spans the target, its height is cropped.
  test::ExpectColours(
      fill, {{0, 0, kRed}, {100, 539, kRed}, {130, 270, kGreen}, {480, 0, kGreen}, {959, 539, kBlue}});
}

TEST(SceneLayoutRenderTest, EqualAspectFillsTheTargetInEveryMode) {
  const auto picture = BandedPicture(640, 512);
  for (int32_t mode : {kPictureStretch, kPictureFit, kPictureFill}) {
    auto px = RenderFirstShowFrame(picture, 320, 256, mode);
    ASSERT_EQ(px.width, 320u);
    EXPECT_TRUE(test::Near(px.At(2, 2), kRed, 8)) << mode;
    EXPECT_TRUE(test::Near(px.At(317, 253), kBlue, 8)) << mode;
    EXPECT_TRUE(test::Near(px.At(160, 128), kGreen, 8)) << mode;
  }
}

TEST(SceneLayoutRenderTest, MissingPictureShowsBlack) {
  auto px = RenderFirstShowFrame({}, 320, 200, kPictureFill);
  ASSERT_EQ(px.width, 320u);
  for (auto [x, y] : {std::pair{0u, 0u}, {160u, 100u}, {319u, 199u}})
    EXPECT_TRUE(test::Near(px.At(x, y), 0x000000, 0)) << std::hex << px.At(x, y);
}

TEST(SceneLayoutRenderTest, MissingPictureLaysOutTheSlideAndItsObjectsInOneFallbackSize) {
  // A previous slide's 1920 × 1080 picture must not leak into the size the objects of a slide without
  // a picture are placed by: background layout, scene metrics and the objects' picture size agree.
  std::vector<test::SlideSetup> slides(2);
  slides[0].picture = BandedPicture(1920, 1080);
  test::ShowRunner runner(test::MakeShowBytes(std::move(slides)), 320, 200, kPictureFit);
  ASSERT_TRUE(runner.Ok());
  runner.Frame(0);
  runner.Select();
  runner.Show().slides[1]->scene->SetTargetSize(1, 1);
  EXPECT_EQ(runner.viewState.PictureWidth, kMissingPictureWidth);
  EXPECT_EQ(runner.viewState.PictureHeight, kMissingPictureHeight);
  EXPECT_EQ(CurrentSceneMetrics().PictureWidth, kMissingPictureWidth);
  EXPECT_EQ(CurrentSceneMetrics().PictureHeight, kMissingPictureHeight);
  EXPECT_EQ(PictureWidth(), kMissingPictureWidth);
  EXPECT_EQ(PictureHeight(), kMissingPictureHeight);
}

// A document that carries its own picture under a module key draws that picture: never our built-in
// stand-in for the key (id 38 is a sprite of our library), never one of the player's own pictures (id 5
// is the loading picture, 2 the lake). The record is filed as the authoring tool files it: module and
// id, no path.
TEST(SceneLayoutRenderTest, ADocumentsOwnPictureUnderAModuleKeyWins) {
  for (int64_t id : {38, 5, 2, 6}) {
    SCOPED_TRACE(id);
    std::vector<test::SlideSetup> slides(1);
    SceneDocument doc = test::MakeShow(std::move(slides));
    const ResourceKey key{u"common_res.dll", id};
    doc.slideshow->slides[0]->scene->Picture = key;
    ResourceRecord record;
    record.module = key.name;
    record.id = static_cast<int32_t>(id);
    record.data = BandedPicture(320, 200);
    doc.resources->ImageRecords().push_back({key, {record}});
    doc.resources->AfterRead(3);
    test::ShowRunner runner(WriteSceneDocument(doc), 320, 200, kPictureStretch);
    ASSERT_TRUE(runner.Ok());
    const gfx::Pixels px = runner.Frame(1.5f);
    test::SavePng(px, "own_module_picture_" + std::to_string(id));
    EXPECT_TRUE(test::Near(px.At(10, 100), kRed, 8)) << std::hex << px.At(10, 100);
    EXPECT_TRUE(test::Near(px.At(160, 100), kGreen, 8)) << std::hex << px.At(160, 100);
    EXPECT_TRUE(test::Near(px.At(310, 100), kBlue, 8)) << std::hex << px.At(310, 100);
  }
}

}  // namespace
}  // namespace gk
