// The lake's ripples bend its mirror image row by row, whatever its perspective: a lake seen flat must
// not sway as rigid columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "scene/QX_2D_LightVariants.h"
#include "scene/SceneLayout.h"
#include "scene/SceneTestSupport.h"

namespace gk {
namespace {

// Vertical bars of uneven widths, bright and dark, above the horizon; the same below (it is mirrored
// over). Every row above the horizon is the same, so the mirror image of each row is those bars shifted
// by whatever the ripples do at that row.
uint32_t Bar(uint32_t x) {
  return ((x * 7919u) / 13u + x / 5u) % 3u == 0 ? 0xF0F0F0u : 0x101010u;
}

int Luma(uint32_t c) {
  return (test::Red(c) * 3 + test::Green(c) * 6 + test::Blue(c)) / 10;
}

// The sideways shift (in pixels) that best matches row y of `p` to the bars.
int RowShift(const gfx::Pixels& p, uint32_t y) {
  int best = 0;
  long bestError = -1;
  for (int d = -16; d <= 16; ++d) {
    long error = 0;
    for (uint32_t x = 20; x + 20 < p.width; ++x)
      error += std::abs(Luma(p.At(x, y)) - Luma(Bar(x + d) & 0xFFFFFF));
    if (bestError < 0 || error < bestError) bestError = error, best = d;
  }
  return best;
}

TEST(LakeTest, RipplesBendEveryRowOfTheMirrorImageOnItsOwnAtEveryPerspective) {
  const uint32_t w = 200, h = 120;
  for (uint32_t perspective : {0u, 40u, 100u}) {
    SCOPED_TRACE("perspective " + std::to_string(perspective));
    auto lake = std::make_shared<FakeLake2D>();
    lake->Horizon = 40;  // no mask: water everywhere below 40 % of the height
    lake->Perspective = perspective;
    lake->RippleStrength = 1000;
    lake->Reflection = 100;
    lake->TextureDetail = 0;
    lake->Sparkle = 0;
    std::vector<test::SlideSetup> slides(1);
    slides[0].picture = test::MakePng(w, h, [](uint32_t x, uint32_t) { return Bar(x); });
    SceneDocument doc = test::MakeShow(std::move(slides));
    lake->Picture = doc.slideshow->slides[0]->scene->Picture;
    lake->Camera = doc.slideshow->slides[0]->scene->Camera;
    doc.slideshow->slides[0]->scene = lake;
    test::ShowRunner runner(WriteSceneDocument(doc), w, h, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    gfx::Pixels px;
    for (float t = 0; t <= 2.0f; t += 0.1f) px = runner.Frame(t);
    test::SavePng(px, "lake_rows_perspective_" + std::to_string(perspective));
    // Above the horizon the picture is untouched.
    EXPECT_EQ(RowShift(px, 10), 0);
    // Below it, the rows of the water are shifted by different amounts: the ripples run across the
    // rows rather than moving all of them together.
    std::set<int> shifts;
    int lowest = 16, highest = -16;
    for (uint32_t y = h * 40 / 100 + 4; y + 2 < h; ++y) {
      const int d = RowShift(px, y);
      shifts.insert(d);
      lowest = std::min(lowest, d);
      highest = std::max(highest, d);
    }
    EXPECT_GE(shifts.size(), 3u);
    EXPECT_GE(highest - lowest, 2);
  }
}

}  // namespace
}  // namespace gk
