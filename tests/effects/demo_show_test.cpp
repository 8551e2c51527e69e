// The classic show's "Wave brush": the document's waves effect with its GUID mask, drawn over the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "EffectTestSupport.h"
#include "effects/QX_FX_Constructor.h"
#include "effects/QX_WavesFX.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneLayout.h"

namespace gk {
namespace {

std::vector<uint8_t> ClassicShow() {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/../../assets/shows/classic/classic.show",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ClassicShowTest, TheWaveBrushFindsItsEffectAndMaskAndMovesThePicture) {
  const std::vector<uint8_t> bytes = ClassicShow();
  ASSERT_FALSE(bytes.empty());
  test::ShowRunner runner(bytes, 320, 180, kPictureFill);
  ASSERT_TRUE(runner.Ok());

  // Find the slide holding the wave brush and make it the only one, so that it is the one drawn.
  std::shared_ptr<QX_SlideContainer> waveSlide;
  QX_BrushObj* brush = nullptr;
  for (auto& slide : runner.Show().slides)
    for (auto& object : slide->ObjectList)
      if (auto* b = dynamic_cast<QX_BrushObj*>(object.get()); b && dynamic_cast<QX_WavesFX*>(&b->Effect())) {
        waveSlide = slide;
        brush = b;
      }
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->Effect().name, u"Wave brush");
  EXPECT_NE(brush->Effect().Effect, nullptr) << "the effect of (\"common_res.dll\", 77)";
  EXPECT_NE(brush->Effect().MaskTexture, nullptr) << "the mask filed under the wave brush's GUID";
  EXPECT_FALSE(brush->NeedsSceneTexture());
  runner.Show().slides = {waveSlide};

  const gfx::Pixels a = runner.Frame(3.0f);
  const gfx::Pixels b = runner.Frame(3.5f);
  test::SavePng(a, "classic_wave_brush");
  EXPECT_GT(test::MeanDifference(a, b), 0.5);
}

}  // namespace
}  // namespace gk
