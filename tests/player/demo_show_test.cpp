// The demo show, the first thing a new user plays: a tour of slides that each find every effect they
// draw with and move, in a minute or so, with music our own decoders play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "effects/QX_FX_Constructor.h"
#include "platform/audio/AudioDecoder.h"
#include "scene/QX_SlideContainer.h"
#include "scene/QX_SlideShow_Light.h"
#include "scene/SceneLayout.h"
#include "scene/SceneTestSupport.h"
#include "scene/ShaderBackground.h"

namespace gk {
namespace {

// Mean absolute difference per colour channel over a's size; b is read at a's coordinates, so both
// must share dimensions. Example: a 2 by 1 picture whose one pixel differs by 3 in red only gives
// 3 / (3 × 2 × 1) = 0.5.
double MeanDifference(const gfx::Pixels& a, const gfx::Pixels& b) {
  double sum = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x) {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      sum += std::abs(test::Red(p) - test::Red(q)) + std::abs(test::Green(p) - test::Green(q)) +
             std::abs(test::Blue(p) - test::Blue(q));
    }
  return sum / (3.0 * a.width * a.height);
}

// An unreadable file yields an empty vector, which each test rejects with
// ASSERT_FALSE(bytes.empty()) before using it.
std::vector<uint8_t> DemoShow() {
  std::ifstream in(std::string(GK_TEST_FIXTURES) + "/../../assets/shows/demo/demo.show", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoShowTest, ATourOfSlidesOfAMinuteOrSoWithMusic) {
  const std::vector<uint8_t> bytes = DemoShow();
  ASSERT_FALSE(bytes.empty());
  test::ShowRunner runner(bytes, 320, 180, kPictureFill);
  ASSERT_TRUE(runner.Ok());
  const auto& slides = runner.Show().slides;
  EXPECT_GE(slides.size(), 6u);
  EXPECT_LE(slides.size(), 8u);
  uint32_t seconds = 0;
  for (const auto& slide : slides) seconds += slide->FadeIn + slide->Show + slide->FadeOut;
  EXPECT_GE(seconds, 60u);
  EXPECT_LE(seconds, 90u);

  // The music is a file our decoder plays, long enough to be music.
  ASSERT_FALSE(runner.Show().audioFiles.empty());
  for (const auto& file : runner.Show().audioFiles) {
    const std::vector<uint8_t>& music = file->EmbeddedFile.data;
    EXPECT_NE(DetectAudioFileKind(music), AudioFileKind::Unknown);
    MixerForDecoding mixer;
    ASSERT_TRUE(mixer.Ready()) << mixer.Reason();
    PcmFormat format;
    format.format = 0x8010;  // signed 16-bit, little-endian
    std::vector<uint8_t> pcm;
    std::string reason;
    ASSERT_TRUE(DecodeToPcm(music, format, pcm, reason)) << reason;
    // The decoded size must exceed twenty seconds of frames, sampleRate × FrameBytes × 20; for
    // instance 44100 Hz with 4-byte frames needs more than 3528000 bytes.
    EXPECT_GT(pcm.size(), size_t(format.sampleRate) * format.FrameBytes() * 20) << "at least 20 seconds";
  }
}

TEST(DemoShowTest, EverySlideFindsItsEffectsAndMoves) {
  const std::vector<uint8_t> bytes = DemoShow();
  ASSERT_FALSE(bytes.empty());
  // A tiny 32 by 18 runner only counts the slides; each slide then gets a fresh runner, so cutting
  // its slide list cannot affect the next slide's run.
  const size_t count = test::ShowRunner(bytes, 32, 18, kPictureFill).Show().slides.size();
  for (size_t i = 0; i < count; ++i) {
    test::ShowRunner runner(bytes, 320, 180, kPictureFill);
    ASSERT_TRUE(runner.Ok());
    const std::shared_ptr<QX_SlideContainer> slide = runner.Show().slides[i];
    std::string name;
    // UTF-16 characters outside ASCII become ?, so the trace text stays plain ASCII.
    for (char16_t c : slide->SlideName) name += c < 0x80 ? static_cast<char>(c) : '?';
    SCOPED_TRACE(name);
    if (auto* background = dynamic_cast<ShaderBackgroundScene*>(slide->scene.get())) {
      EXPECT_TRUE(background->HasEffect());
    }
    for (auto& object : slide->ObjectList) {
      if (auto* brush = dynamic_cast<QX_BrushObj*>(object.get())) {
        EXPECT_NE(brush->Effect().Effect, nullptr) << "the effect of a screen effect";
      }
    }
    // Only this slide, so that it is the one drawn.
    runner.Show().slides = {slide};
    gfx::Pixels a, b;
    // a ends as the frame at about 3 s and b as the frame about half a second later; float steps
    // of 0.1 can fall just short of or past an end, so the last times are approximate.
    for (float t = 0; t <= 3.0f; t += 0.1f) a = runner.Frame(t);
    for (float t = 3.1f; t <= 3.6f; t += 0.1f) b = runner.Frame(t);
    test::SavePng(a, "demo_slide_" + std::to_string(i));
    EXPECT_GT(MeanDifference(a, b), 0.05) << "the slide moves";
  }
}

}  // namespace
}  // namespace gk
