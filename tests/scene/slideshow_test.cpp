// Slide order and fades: three slides with plainly different pictures, frames at chosen times.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF};

std::vector<uint8_t> ThreeSlideShow() {
  return test::ColourShow({kColours[0], kColours[1], kColours[2]}, 1, 2, 1);
}

// The colour `rgb` darkened by the fade quad's alpha trunc(f × 255).
uint32_t Faded(uint32_t rgb, float f) {
  const int a = static_cast<int>(f * 255.0f) & 0xFF;
  auto ch = [a](int v) { return static_cast<uint32_t>(std::lround(v * (255 - a) / 255.0)); };
  return (ch((rgb >> 16) & 0xFF) << 16) | (ch((rgb >> 8) & 0xFF) << 8) | ch(rgb & 0xFF);
}

TEST(SlideTimingTest, FadeFactorOverTheSlideClock) {
  QX_SlideContainer slide;
  slide.FadeIn = 2;
  slide.Show = 10;
  slide.FadeOut = 4;
  const std::pair<float, float> cases[] = {{0, 1}, {1, 0.5f}, {2, 0}, {12, 0}, {13, 0.25f}, {16, 1}};
  for (auto [e, f] : cases) EXPECT_FLOAT_EQ(slide.FadeFactor(e), f) << "e = " << e;
  EXPECT_FALSE(slide.IsOver(16));
  EXPECT_TRUE(slide.IsOver(16.01f));

  QX_SlideContainer abrupt;  // no fades: shown until replaced, never a division by zero
  abrupt.FadeIn = 0;
  abrupt.FadeOut = 0;
  abrupt.Show = 3;
  for (float e : {0.0f, 1.5f, 3.0f}) EXPECT_EQ(abrupt.FadeFactor(e), 0) << e;
  EXPECT_TRUE(abrupt.IsOver(3.001f));
}

TEST(SlideshowTest, SlidesFollowInOrderWithFadesAndWrap) {
  test::ShowRunner runner(ThreeSlideShow(), 96, 54, 2);
  ASSERT_TRUE(runner.Ok());
  // Each slide fades in over 1 s, stays 2 s and fades out over 1 s on its own clock; it is replaced on
  // the first frame after that. The first slide starts faded in, so slide 0 runs t = 0..3.
  struct Expect {
    float t;
    int slide;
    float fade;
    bool switchFrame = false;
  };
  const Expect expects[] = {
      {0.0f, 0, 0},  // fully visible at once
      {1.0f, 0, 0},
      {2.0f, 0, 0},
      {2.5f, 0, 0.5f},  // fading out
      {3.0f, 0, 1},     // black at the end of the fade
      {3.25f, 1, 1, true},
      {3.5f, 1, 0.75f},  // fading in
      {3.75f, 1, 0.5f},
      {4.25f, 1, 0},
      {6.25f, 1, 0},
      {6.75f, 1, 0.5f},
      {7.5f, 2, 1, true},
      {8.0f, 2, 0.5f},
      {8.5f, 2, 0},
      {11.0f, 2, 0.5f},
      {11.75f, 0, 1, true},  // wrapped to the first
                             // slide
      {12.25f, 0, 0.5f},
      {12.75f, 0, 0},
  };
  size_t next = 0;
  for (int frame = 0; next < std::size(expects); ++frame) {
    const float t = frame * 0.25f;
    gfx::Pixels px = runner.Frame(t);
    if (std::fabs(t - expects[next].t) > 1e-4) continue;
    const Expect& e = expects[next++];
    EXPECT_EQ(runner.Show().CurrentIndex(), static_cast<size_t>(e.slide)) << "t = " << t;
    EXPECT_NEAR(runner.Show().CurrentFade(), e.fade, 1e-5) << "t = " << t;
    if (e.switchFrame) {
      // The frame on which a slide becomes current starts its clock at e = 0: black.
      EXPECT_TRUE(test::Near(px.At(48, 27), 0x000000, 2)) << "t = " << t;
      continue;
    }
    const uint32_t want = Faded(kColours[e.slide], e.fade);
    EXPECT_TRUE(test::Near(px.At(48, 27), want, 3))
        << "t = " << t << ": got " << std::hex << px.At(48, 27) << ", want " << want;
    if (e.t == 2.5f) test::SavePng(px, "slideshow_fading_out");
  }
}

TEST(SlideshowTest, OneSlideNeverFades) {
  std::vector<test::SlideSetup> slides(1);
  slides[0].picture = test::MakePng(16, 9, [](uint32_t, uint32_t) { return 0xFF8000; });
  slides[0].show = 1;
  test::ShowRunner runner(test::MakeShowBytes(std::move(slides)), 64, 36, 2);
  ASSERT_TRUE(runner.Ok());
  for (float t : {0.0f, 1.5f, 2.9f, 3.5f, 30.0f}) {
    auto px = runner.Frame(t);
    EXPECT_TRUE(test::Near(px.At(32, 18), 0xFF8000, 3)) << t;
  }
}

TEST(SlideshowTest, EmptyShowDrawsBlack) {
  test::ShowRunner runner(test::MakeShowBytes({}), 64, 36, 2);
  ASSERT_TRUE(runner.Ok());
  for (float t : {0.0f, 5.0f}) {
    auto px = runner.Frame(t);
    EXPECT_TRUE(test::Near(px.At(10, 10), 0x000000, 0));
  }
}

}  // namespace
}  // namespace gk
