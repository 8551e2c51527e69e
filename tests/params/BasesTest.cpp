// Constructor and render-object bases: placement, clocks, opacity and frames.
#include <gtest/gtest.h>

#include "TestConstructors.h"
#include "support/CurrentPictureSize.h"

namespace gk {
namespace {

using test::RecordingObj;
using test::TestConstructor;
using test::TestPlaced;
using test::TestSprite;

// Every test here runs with a known picture size of its own.
class Bases : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so this 1000 × 500 size holds for exactly one test's
  // lifetime.
  test::CurrentPictureSizeScope size{1000, 500};
};

TEST_F(Bases, RectangleFollowsRelativeBoundsAndBack) {
  TestPlaced placed;
  // A new placement covers the whole picture, from 0 to 1000 across and 0 to 500 down.
  EXPECT_EQ(placed.rect.left.value, 0);
  EXPECT_EQ(placed.rect.right.value, 1000);
  EXPECT_EQ(placed.rect.top.value, 0);
  EXPECT_EQ(placed.rect.bottom.value, 500);
  // SetValue updates the relative bounds: 250 / 1000 = 0.25 and 400 / 500 = 0.8.
  placed.rect.left.SetValue(250);
  placed.rect.bottom.SetValue(400);
  EXPECT_FLOAT_EQ(placed.relLeft, 0.25f);
  EXPECT_FLOAT_EQ(placed.relBottom, 0.8f);
  placed.rect.right.value = 10;  // a direct write (the reader's) leaves the bounds alone
  EXPECT_FLOAT_EQ(placed.relRight, 1.0f);
}

TEST_F(Bases, CopyRebuildsTheRectangleFromTheBounds) {
  TestPlaced placed;
  placed.relLeft = 0.1234f;
  placed.relTop = 0.5f;
  placed.flag = true;
  placed.speedPercent.value = 80;
  placed.animTime = 3;
  // Clone rebuilds pixels from the bounds: 0.1234 × 1000 = 123.4 is cut to 123, and the listener
  // then turns that back into 123 / 1000 = 0.123.
  auto copy = placed.Clone();
  auto& c = static_cast<TestPlaced&>(*copy);
  EXPECT_EQ(c.rect.left.value, 123) << "truncated";
  EXPECT_EQ(c.rect.top.value, 250);
  EXPECT_FLOAT_EQ(c.relLeft, 0.123f) << "the listener ran once with the truncated pixels";
  EXPECT_TRUE(c.flag);
  EXPECT_EQ(c.speedPercent.value, 80u);
  EXPECT_EQ(c.animTime, 0.0f);
  c.rect.right.SetValue(500);
  EXPECT_FLOAT_EQ(c.relRight, 0.5f);
  EXPECT_FLOAT_EQ(placed.relRight, 1.0f) << "the copy's listeners are its own";
}

TEST_F(Bases, HostileBoundsDoNotOverflow) {
  TestPlaced placed;
  // Out-of-range fractions clamp to the int32 limits, and NaN, which has no integer value, becomes
  // 0.
  placed.relLeft = 1e30f;
  placed.relRight = -1e30f;
  placed.relTop = std::nanf("");
  auto copy = placed.Clone();
  auto& c = static_cast<TestPlaced&>(*copy);
  EXPECT_EQ(c.rect.left.value, INT32_MAX);
  EXPECT_EQ(c.rect.right.value, INT32_MIN);
  EXPECT_EQ(c.rect.top.value, 0);
}

TEST_F(Bases, BoundsQuadCornersInOrder) {
  TestPlaced placed;
  placed.relLeft = 0.1f;
  placed.relRight = 0.5f;
  placed.relTop = 0.2f;
  placed.relBottom = 0.6f;
  std::array<Vector3, 4> quad;
  placed.BoundsQuad(quad);
  // With left 100, right 500, top 0.2 × 500 = 100 and bottom 0.6 × 500 = 300, the order is
  // left-bottom, left-top, right-bottom, right-top.
  const float expected[4][2] = {{100, 300}, {100, 100}, {500, 300}, {500, 100}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << i;
    EXPECT_EQ(quad[i].z, 0.0f);
  }
}

TEST_F(Bases, AdvanceClocks) {
  struct Case {
    float lastTime, t;
    uint32_t speed;
    float raw, frame;
  };
  // Every case starts from animTime 1, so it must end at 1 plus the expected frame step; at 50 % a
  // 0.05 s step stays 0.05, at 100 % it doubles to 0.1.
  const Case cases[] = {
      {10.0f, 9.5f, 50, 0.1f, 0.2f},    // time went back: the step is 0.5, clamped
      {1.0f, 1.05f, 50, 0.05f, 0.05f},  // 50 % runs at the frame clock's rate
      {1.0f, 1.05f, 100, 0.05f, 0.1f}, {0.0f, 0.15f, 50, 0.1f, 0.15f},
      {0.0f, 7.0f, 1, 0.1f, 0.004f},  // the ghost's 1 %
  };
  for (const Case& c : cases) {
    TestPlaced placed;
    placed.lastTime = c.lastTime;
    placed.animTime = 1.0f;
    placed.speedPercent.value = c.speed;
    placed.AdvanceClocks(c.t);
    EXPECT_NEAR(placed.rawStep, c.raw, 1e-6f) << c.lastTime << " -> " << c.t;
    EXPECT_NEAR(placed.frameStep, c.frame, 1e-6f) << c.lastTime << " -> " << c.t;
    EXPECT_NEAR(placed.animTime, 1.0f + c.frame, 1e-6f);
    EXPECT_EQ(placed.lastTime, c.t);
  }
}

TEST_F(Bases, RestartResetsClocksAndTimeline) {
  TestPlaced placed;
  placed.Timeline().mode.SetValue(1);
  // The timeline and the clocks are both moved off zero first, so the checks below show Restart
  // resetting them.
  placed.Timeline().MapTime(0.5f);
  placed.AdvanceClocks(0.5f);
  placed.Restart();
  EXPECT_EQ(placed.animTime, 0.0f);
  EXPECT_EQ(placed.frameStep, 0.0f);
  EXPECT_EQ(placed.rawStep, 0.0f);
  EXPECT_EQ(placed.lastTime, 0.0f);
  EXPECT_EQ(placed.Timeline().ObjectTime(), 0.0f);
  EXPECT_EQ(placed.Timeline().StateCode(), 1);
}

TEST_F(Bases, ApplyOpacityScalesOnlyTheAlphaByte) {
  TestSprite sprite;
  auto& timeline = sprite.Timeline();
  timeline.intervals = {{0, 10, 1, 9}};  // evaluated at EvalTime: opacity = EvalTime up to 1
  struct Case {
    int mode;
    float evalTime;
    uint32_t colour, expected;
  };
  // Only the alpha byte is scaled: alpha 0x80 (128) × 0.5 = 64 (0x40), 128 × 0.999 = 127.9 is cut
  // to 0x7F, mode 0 leaves the colour as it is, and the colour bytes never change.
  const Case cases[] = {
      {2, 0.5f, 0x80123456, 0x40123456},
      {0, 0.0f, 0x80123456, 0x80123456},
      {2, 0.999f, 0x80123456, 0x7F123456},  // truncated
      {2, 0.0f, 0xFFABCDEF, 0x00ABCDEF},
  };
  for (const Case& c : cases) {
    timeline.mode.SetValue(c.mode);
    timeline.evalTime = c.evalTime;
    EXPECT_EQ(sprite.ApplyOpacity(c.colour), c.expected) << std::hex << c.colour << " at " << c.evalTime;
  }
}

TEST_F(Bases, NextFrameWrapsAndToleratesNoFrames) {
  struct Case {
    uint32_t frames, frame, next;
  };
  // The frame wraps back to 0 after the last one, zero frames give 0 for any frame, and even
  // 0xFFFFFFFF with 3 frames yields a valid frame, 1.
  const Case cases[] = {{4, 0, 1}, {4, 3, 0}, {1, 0, 0}, {0, 5, 0}, {3, 0xFFFFFFFFu, 1}};
  TestSprite sprite;
  for (const Case& c : cases) {
    sprite.frameCount = c.frames;
    EXPECT_EQ(sprite.NextFrame(c.frame), c.next) << c.frames << " frames, frame " << c.frame;
  }
}

TEST_F(Bases, TextureSource) {
  TestConstructor plain;
  TextureSource source;
  source.sourceKind = 9;
  // A constructor without a texture resets whatever the source held: no link, kind 0 and the whole
  // texture as one frame.
  plain.GetTextureSource(source);
  EXPECT_EQ(source.link, nullptr);
  EXPECT_EQ(source.sourceKind, 0);
  EXPECT_EQ(source.frameFraction, 1.0f);

  TestSprite sprite;
  sprite.frameCount = 4;
  sprite.textureSource = 2;
  sprite.GetTextureSource(source);
  EXPECT_EQ(source.link, &sprite.texture);
  EXPECT_EQ(source.sourceKind, 2);
  EXPECT_FALSE(source.flag);
  // The frame fraction is one over the frame count, 1 / 4 = 0.25, and falls back to 1 when there
  // are no frames.
  EXPECT_EQ(source.frameFraction, 0.25f);
  sprite.frameCount = 0;
  sprite.GetTextureSource(source);
  EXPECT_EQ(source.frameFraction, 1.0f);
}

TEST_F(Bases, SpriteDefaultsAndCopies) {
  TestSprite sprite;
  EXPECT_EQ(sprite.ParticleCount(), 1u);
  EXPECT_EQ(sprite.Opacity(), 255);
  EXPECT_FLOAT_EQ(sprite.speed.Scaled(), 1.0f);
  EXPECT_EQ(sprite.colour.value, 0x00FFFFFFu);
  // Opacity is 255 scaled by the share left after transparency: 255 × 50 / 100 = 127.5, cut to
  // 127, and 100 % gives 0.
  sprite.transparency.SetValue(50);
  sprite.count.value = 6;
  sprite.texture.key = {u"common_res.dll", 38};
  sprite.name = u"Ghost";
  auto copy = sprite.Clone();
  auto& c = static_cast<TestSprite&>(*copy);
  EXPECT_EQ(c.Opacity(), 127);
  EXPECT_EQ(c.ParticleCount(), 6u);
  EXPECT_EQ(c.texture.key, (ResourceKey{u"common_res.dll", 38}));
  EXPECT_EQ(c.name, u"Ghost");
  // The copy owns its own transparency, so changing it leaves the original's opacity untouched.
  c.transparency.SetValue(100);
  EXPECT_EQ(c.Opacity(), 0);
  EXPECT_EQ(sprite.Opacity(), 127);
}

TEST_F(Bases, Version1TexturesAreAdoptedOnceIntoTheLinks) {
  TestSprite sprite;
  ResourceRecord frame;
  frame.id = 6;
  frame.module = u"common_res.dll";
  sprite.version1Records = {frame, frame};
  sprite.version1FrameTimes = {0.1f, 0.2f};
  sprite.version1SecondRecord.id = 41;
  std::vector<size_t> calls;
  // The adopter is called once for the two frame records with their times, then once for the
  // second record with no times, which the lambda marks by adding 1000 to the id: 41 + 1000 =
  // 1041.
  sprite.AdoptVersion1Textures(
      [&](const std::vector<ResourceRecord>& records, const std::vector<float>& times) {
        calls.push_back(records.size());
        return ResourceKey{records[0].module, records[0].id + (times.empty() ? 1000 : 0)};
      });
  EXPECT_EQ(calls, (std::vector<size_t>{2, 1}));
  EXPECT_EQ(sprite.texture.key, (ResourceKey{u"common_res.dll", 6}));
  EXPECT_EQ(sprite.secondTexture.key, (ResourceKey{u"", 1041}));
  // After adoption the version 1 fields are cleared, so HasVersion1Textures turns false.
  EXPECT_FALSE(sprite.HasVersion1Textures());

  TestSprite linked;  // a sprite whose Texture link is set keeps it
  linked.texture.key = {u"a.png", 5};
  linked.version1Records = {frame};
  // The adopter must not run for a sprite already linked, yet its version 1 records are still
  // dropped.
  linked.AdoptVersion1Textures([](const auto&, const auto&) -> ResourceKey {
    ADD_FAILURE();
    return {};
  });
  EXPECT_EQ(linked.texture.key, (ResourceKey{u"a.png", 5}));
  EXPECT_TRUE(linked.version1Records.empty());
}

TEST_F(Bases, RenderObjectAdvancesWithItsOwnersTimeline) {
  TestConstructor constructor;
  constructor.Timeline().mode.SetValue(1);
  constructor.Timeline().timeMode.SetValue(2);
  auto object = constructor.CreateRenderObject();
  // The recording object keeps each time value it is advanced to.
  auto& recording = static_cast<RecordingObj&>(*object);
  EXPECT_TRUE(object->Enabled());
  EXPECT_EQ(object->Kind(), 3);
  EXPECT_FALSE(object->NeedsSceneTexture());
  object->AdvanceWithTimeline(0.5f);   // fade-in starts: the object's time does not move yet
  object->AdvanceWithTimeline(0.75f);  // opacity 0.5: a quarter second counts half
  EXPECT_EQ(recording.times, (std::vector<float>{0.0f, 0.125f}));
  EXPECT_EQ(constructor.Timeline().ObjectTime(), 0.0f) << "the object runs on its own copy";
  object->Restart();
  // Restart acts on the object's own copy of the owner's timeline, which is back at zero.
  EXPECT_EQ(object->Owner().Timeline().ObjectTime(), 0.0f);
  object->SetEnabled(false);
  EXPECT_FALSE(object->Enabled());
}

}  // namespace
}  // namespace gk
