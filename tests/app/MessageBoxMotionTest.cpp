/*
 * Checks how the error box is placed and moved over a monitor rectangle. UpdateMessageBoxGeometry
 * centres a 300 by 150 box on its first call and gives it a velocity. On later calls it advances
 * the box by velocity times elapsed seconds and bounces it off the monitor's edges, while a
 * preview fills the whole window and stays still. Its result tells the caller which rectangles to
 * repaint, and MessageTextTop places a text block vertically inside the box.
 */
#include <gtest/gtest.h>

#include "app/MessageBoxMotion.h"

namespace gk {
namespace {

const ScreenRect kFullHd{0, 0, 1920, 1080};

TEST(MessageBoxMotion, FirstPlacementCentresA300By150Box) {
  MessageBoxGeometry box;
  UpdateMessageBoxGeometry(box, kFullHd, false, 0.0f);
  // Centred: x = (1920 - 300) / 2 = 810 and y = (1080 - 150) / 2 = 465. The speeds 192 and 54 are
  // one tenth of the monitor's width and one twentieth of its height.
  EXPECT_FLOAT_EQ(box.x, 810);
  EXPECT_FLOAT_EQ(box.y, 465);
  EXPECT_FLOAT_EQ(box.width, 300);
  EXPECT_FLOAT_EQ(box.height, 150);
  EXPECT_FLOAT_EQ(box.vx, 192);
  EXPECT_FLOAT_EQ(box.vy, 54);
}

TEST(MessageBoxMotion, BoxIsCentredOnItsOwnMonitor) {
  // A second monitor to the right, in the window's client pixels.
  MessageBoxGeometry box;
  UpdateMessageBoxGeometry(box, ScreenRect{1920, 0, 3200, 1024}, false, 0.0f);
  // The centre uses the monitor's own left edge: (1920 + 3200 - 300) / 2 = 2410. The speeds follow
  // its 1280 by 1024 size: 1280 / 10 = 128 and 1024 / 20 = 51.2.
  EXPECT_FLOAT_EQ(box.x, (1920 + 3200 - 300) * 0.5f);
  EXPECT_FLOAT_EQ(box.y, (1024 - 150) * 0.5f);
  EXPECT_FLOAT_EQ(box.vx, 128);
  EXPECT_FLOAT_EQ(box.vy, 51.2f);
}

TEST(MessageBoxMotion, MovesAndReportsRepaintsOnlyOnWholePixelChanges) {
  MessageBoxGeometry box;
  UpdateMessageBoxGeometry(box, kFullHd, false, 0.0f);
  auto update = UpdateMessageBoxGeometry(box, kFullHd, false, 1.0f);
  // One second later: 810 + 192 = 1002 and 465 + 54 = 519. Both rectangles are the box's position
  // plus its 300 by 150 size, right and bottom exclusive.
  EXPECT_FLOAT_EQ(box.x, 1002);
  EXPECT_FLOAT_EQ(box.y, 519);
  EXPECT_TRUE(update.moved);
  EXPECT_EQ(update.oldRect, (ScreenRect{810, 465, 1110, 615}));
  EXPECT_EQ(update.newRect, (ScreenRect{1002, 519, 1302, 669}));

  // 0.001 s moves the box 0.192 px horizontally, which changes no whole pixel, so no repaint is
  // reported.
  update = UpdateMessageBoxGeometry(box, kFullHd, false, 0.001f);  // 0.192 px
  EXPECT_FALSE(update.moved);
}

TEST(MessageBoxMotion, BouncesOffEveryEdge) {
  MessageBoxGeometry box;
  UpdateMessageBoxGeometry(box, kFullHd, false, 0.0f);
  // Simulate 60 s at 30 ms steps: the box never leaves the monitor and turns at each edge.
  int turnsX = 0, turnsY = 0;
  float lastVx = box.vx, lastVy = box.vy;
  for (int i = 0; i < 2000; ++i) {
    UpdateMessageBoxGeometry(box, kFullHd, false, 0.03f);
    ASSERT_GE(box.x, 0.0f);
    ASSERT_LE(box.x + box.width, 1920.0f);
    ASSERT_GE(box.y, 0.0f);
    ASSERT_LE(box.y + box.height, 1080.0f);
    if (box.vx != lastVx) ++turnsX;
    if (box.vy != lastVy) ++turnsY;
    lastVx = box.vx;
    lastVy = box.vy;
  }
  // Bounces only flip the sign; the speed itself does not drift over 2000 steps.
  EXPECT_FLOAT_EQ(std::abs(box.vx), 192);
  EXPECT_FLOAT_EQ(std::abs(box.vy), 54);
  // 60 s at 192 px/s over 1620 px of room is about seven crossings; at 54 px/s over 930 px about three.
  EXPECT_GE(turnsX, 6);
  EXPECT_GE(turnsY, 3);
}

TEST(MessageBoxMotion, ReversesBeforeCrossingTheRightEdge) {
  MessageBoxGeometry box{1610, 100, 300, 150, 192, 54};
  UpdateMessageBoxGeometry(box, kFullHd, false, 0.1f);  // 1610 + 300 + 19.2 > 1920
  EXPECT_FLOAT_EQ(box.vx, -192);
  // The reversal applies within the same step: the box moves 19.2 px left instead of past the
  // edge.
  EXPECT_FLOAT_EQ(box.x, 1610 - 19.2f);
}

TEST(MessageBoxMotion, PreviewFillsTheWindowAndNeverMoves) {
  MessageBoxGeometry box;
  auto first = UpdateMessageBoxGeometry(box, ScreenRect{0, 0, 152, 112}, true, 0.0f);
  EXPECT_TRUE(first.repaintAll);
  EXPECT_EQ(MessageBoxRect(box), (ScreenRect{0, 0, 152, 112}));
  // Five seconds later the preview box has neither moved nor asked for a full repaint; only its
  // first placement does.
  auto later = UpdateMessageBoxGeometry(box, ScreenRect{0, 0, 152, 112}, true, 5.0f);
  EXPECT_FALSE(later.repaintAll || later.moved);
  EXPECT_EQ(MessageBoxRect(box), (ScreenRect{0, 0, 152, 112}));
}

TEST(MessageBoxMotion, TextIsCentredVertically) {
  // The top is the box's vertical middle less half the text height: (465 + 615 - 33) / 2 = 523
  // with integer division.
  EXPECT_EQ(MessageTextTop(ScreenRect{810, 465, 1110, 615}, 33), (465 + 615 - 33) / 2);
}

}  // namespace
}  // namespace gk
