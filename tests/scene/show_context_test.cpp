// Show contexts: a scope makes one current and its end brings back what was current before, nested or
// one after the other; two shows drawn in turn each see only their own device, resources and picture
// size.
#include <gtest/gtest.h>

#include <ostream>

#include "document/QX_DocResManager.h"
#include "params/PictureSize.h"
#include "platform/audio/OfflineAudioDevice.h"
#include "platform/gfx/Device.h"
#include "scene/SceneContext.h"
#include "scene/SceneTestSupport.h"
#include "scene/ShowContext.h"

namespace gk {
namespace {

// What the drawing code reads of the current show.
struct Seen {
  // Snapshot of every current-show value the drawing code reads, so a single comparison checks all
  // of them at once.
  gfx::Device* device;
  const ViewState* view;
  const SceneMetrics* metrics;
  const QX_DocResManager* resources;
  uint32_t pictureWidth, pictureHeight;
  const AudioDevice* audio;
  // The defaulted equality compares the pointers themselves, so two snapshots are equal only when
  // they refer to the same objects.
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "device " << s.device << " view " << s.view << " metrics " << s.metrics << " resources "
             << s.resources << " picture " << s.pictureWidth << "x" << s.pictureHeight << " audio "
             << s.audio;
}

// Now reads through the global accessors and Of reads the same fields straight from a context, so
// Now() == Of(c) means c is the current show.
Seen Now() {
  return {CurrentDevice(), &CurrentViewState(), &CurrentSceneMetrics(),   QX_DocResManager::Current(),
          PictureWidth(),  PictureHeight(),     CurrentShow().audioDevice};
}
Seen Of(ShowContext& c) {
  return {c.device,     &c.view, &c.metrics, c.resources, c.pictureSize.width, c.pictureSize.height,
          c.audioDevice};
}

TEST(ShowContextTest, ScopesNestedOrInTurnLeaveWhatWasCurrentBefore) {
  auto deviceA = test::MakeDevice(16, 16), deviceB = test::MakeDevice(16, 16);
  if (!deviceA || !deviceB) GTEST_SKIP() << "no headless device";
  QX_DocResManager resourcesA, resourcesB;
  OfflineAudioDevice audioA, audioB;
  ShowContext a, b;
  // The two contexts differ in every field, picture size included (800×600 against 640×480), so
  // any mix-up shows in the comparison.
  a.device = deviceA.get(), a.resources = &resourcesA, a.audioDevice = &audioA, a.pictureSize = {800, 600};
  b.device = deviceB.get(), b.resources = &resourcesB, b.audioDevice = &audioB, b.pictureSize = {640, 480};
  const Seen before = Now();
  // If the starting state equalled a, restoring it could not be told apart from never leaving a.
  ASSERT_NE(before, Of(a));

  {
    ShowScope outer(a);
    EXPECT_EQ(Now(), Of(a));
    {
      ShowScope inner(b);
      EXPECT_EQ(Now(), Of(b));
    }
    EXPECT_EQ(Now(), Of(a)) << "the inner scope's end brings back the outer context";
  }
  EXPECT_EQ(Now(), before) << "nested";

  // a comes twice, checking that a context can be made current again after an earlier scope for it
  // has ended.
  for (ShowContext* c : {&a, &b, &a}) {
    {
      ShowScope scope(*c);
      EXPECT_EQ(Now(), Of(*c));
    }
    EXPECT_EQ(Now(), before) << "one after the other";
  }

  {
    ShowScope outer(a);
    {
      ShowScope inner(b);
      // Switch changes the current context inside the same scope; when that scope ends, the
      // context current before it began is brought back.
      inner.Switch(a);
      EXPECT_EQ(Now(), Of(a));
      inner.Switch(b);
      EXPECT_EQ(Now(), Of(b));
    }
    EXPECT_EQ(Now(), Of(a)) << "a scope that switched still brings back the one before it";
  }
  EXPECT_EQ(Now(), before) << "switched";
}

TEST(ShowContextTest, TwoShowsDrawnInTurnSeeOnlyTheirOwnDeviceResourcesAndPictureSize) {
  // Both shows file their picture under the same key: a show that drew with the other's resource table
  // or textures would show the other's colour.
  std::vector<test::SlideSetup> red(1), blue(1);
  // The two pictures have swapped sizes, 64×32 and 32×64, so the picture size also tells which
  // show is current.
  red[0].picture = test::MakePng(64, 32, [](uint32_t, uint32_t) { return 0xFF0000u; });
  blue[0].picture = test::MakePng(32, 64, [](uint32_t, uint32_t) { return 0x0000FFu; });
  const Seen before = Now();
  {
    test::ShowRunner a(test::MakeShowBytes(std::move(red)), 64, 32, kPictureStretch);
    test::ShowRunner b(test::MakeShowBytes(std::move(blue)), 32, 64, kPictureStretch);
    if (!a.Ok() || !b.Ok()) GTEST_SKIP() << "no headless device";
    for (float t : {2.0f, 3.0f, 4.0f}) {
      SCOPED_TRACE(t);
      const gfx::Pixels redFrame = a.Frame(t);
      EXPECT_EQ(Now(), Of(a.context));
      EXPECT_EQ(PictureWidth(), 64u);
      EXPECT_EQ(PictureHeight(), 32u);
      const gfx::Pixels blueFrame = b.Frame(t);
      EXPECT_EQ(Now(), Of(b.context));
      EXPECT_EQ(PictureWidth(), 32u);
      EXPECT_EQ(PictureHeight(), 64u);
      // The centre pixel of each frame: (32, 16) in the 64×32 show and (16, 32) in the 32×64 one.
      EXPECT_TRUE(test::Near(redFrame.At(32, 16), 0xFF0000, 4)) << std::hex << redFrame.At(32, 16);
      EXPECT_TRUE(test::Near(blueFrame.At(16, 32), 0x0000FF, 4)) << std::hex << blueFrame.At(16, 32);
      EXPECT_EQ(a.context.pictureSize.width, 64u) << "drawing the other show left this one's size alone";
      EXPECT_EQ(a.context.pictureSize.height, 32u);
      // Only the frames at the last time are saved as images.
      if (t == 4.0f) {
        test::SavePng(redFrame, "show_context_red");
        test::SavePng(blueFrame, "show_context_blue");
      }
    }
  }
  // Both runners were destroyed when the block closed, so the state from before them must be
  // current again.
  EXPECT_EQ(Now(), before) << "both shows ended";
}

}  // namespace
}  // namespace gk
