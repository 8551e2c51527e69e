/*
 * Checks SaverInput, which decides for each window event whether the run in its mode should end.
 * Keys, buttons and lost focus end only a saver run. A suspend request ends saver and test runs, a
 * closed window ends test and preview runs, and nothing in the table ends a config run. Mouse
 * moves end a saver run only after enough distinct positions, and once the run has ended every
 * later event reports true.
 */
#include <gtest/gtest.h>

#include "app/SaverInput.h"

namespace gk {
namespace {

SaverEvent Move(int x, int y) {
  return SaverEvent{SaverEventType::MouseMove, x, y};
}

TEST(SaverInput, WhichEventEndsWhichMode) {
  using T = SaverEventType;
  struct Case {
    SaverEventType event;
    bool saver, test, preview, config;
  };
  const Case cases[] = {
      {T::KeyDown, true, false, false, false},       {T::ButtonDown, true, false, false, false},
      {T::FocusLost, true, false, false, false},     {T::FocusGained, false, false, false, false},
      {T::SuspendRequest, true, true, false, false}, {T::WindowClosed, false, true, true, false},
  };
  for (const auto& c : cases) {
    // Each mode gets a fresh SaverInput, so earlier rows cannot change the result.
    EXPECT_EQ(SaverInput(RunMode::Saver).OnEvent({c.event}), c.saver) << static_cast<int>(c.event);
    EXPECT_EQ(SaverInput(RunMode::Test).OnEvent({c.event}), c.test) << static_cast<int>(c.event);
    EXPECT_EQ(SaverInput(RunMode::Preview).OnEvent({c.event}), c.preview) << static_cast<int>(c.event);
    EXPECT_EQ(SaverInput(RunMode::Config).OnEvent({c.event}), c.config) << static_cast<int>(c.event);
  }
}

TEST(SaverInput, TheSixthDistinctMousePositionEndsASaverRun) {
  SaverInput input(RunMode::Saver);
  // Positions 1 to 5 each count once and the repeat at the same place does not, so the count
  // reaches 5 and the sixth new position ends the run.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FALSE(input.OnEvent(Move(i, 0))) << i;
    // Repeated reports at the same place never count.
    EXPECT_FALSE(input.OnEvent(Move(i, 0))) << i;
  }
  EXPECT_EQ(input.MouseMoveCount(), 5u);
  EXPECT_TRUE(input.OnEvent(Move(6, 0)));
  EXPECT_TRUE(input.Ended());
  EXPECT_TRUE(input.OnEvent({SaverEventType::FocusGained}));  // ended stays ended
}

TEST(SaverInput, StartUpMovementDoesNotCountButThePositionIsKept) {
  SaverInput input(RunMode::Saver);
  for (int i = 0; i < 4; ++i) input.OnEvent(Move(10 + i, 10));
  // Resetting zeroes the count but keeps the last position (13, 10), so a report there is not a
  // move.
  input.ResetMouseMoveCount();
  // The pointer still rests where start-up left it: no new position.
  EXPECT_FALSE(input.OnEvent(Move(13, 10)));
  EXPECT_EQ(input.MouseMoveCount(), 0u);
  // (100,0) to (100,4) are five new positions; (101,4) is the sixth.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(input.OnEvent(Move(100, i)));
  EXPECT_TRUE(input.OnEvent(Move(101, 4)));
}

TEST(SaverInput, TheFirstPositionCountsUnlessItIsMinusOneMinusOne) {
  SaverInput input(RunMode::Saver);
  // (-1,-1) as the first report is not counted, yet (0,0) right after it counts as one.
  EXPECT_FALSE(input.OnEvent(Move(-1, -1)));
  EXPECT_EQ(input.MouseMoveCount(), 0u);
  EXPECT_FALSE(input.OnEvent(Move(0, 0)));
  EXPECT_EQ(input.MouseMoveCount(), 1u);
}

TEST(SaverInput, MouseNeverEndsTestOrPreview) {
  for (RunMode mode : {RunMode::Test, RunMode::Preview}) {
    SaverInput input(mode);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(input.OnEvent(Move(i, i))) << RunModeName(mode);
  }
}

TEST(SaverInput, CursorIsHiddenOnlyInSaverRuns) {
  EXPECT_TRUE(SaverInput(RunMode::Saver).HidesCursor());
  EXPECT_FALSE(SaverInput(RunMode::Test).HidesCursor());
  EXPECT_FALSE(SaverInput(RunMode::Preview).HidesCursor());
}

}  // namespace
}  // namespace gk
