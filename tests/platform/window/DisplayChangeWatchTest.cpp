// The monitor watch's judgement of bursts of notices: one report per settled change, none for a burst
// that ends where it began, none for the moment with no monitor at all.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/window/DisplayChangeWatch.h"

namespace gk {
namespace {

// What a window system has said so far, set by the test.
struct Screen {
  // These are the monitors the source reports on each call to Monitors.
  std::vector<MonitorArea> monitors;
  bool notice = false;
};

class ScriptedSource final : public DisplayChangeWatch::Source {
 public:
  explicit ScriptedSource(Screen& screen) : screen(screen) {}
  // std::exchange returns the pending notice and clears it, so each notice set by the test is seen
  // by exactly one Pump.
  bool Pump() override { return std::exchange(screen.notice, false); }
  std::vector<MonitorArea> Monitors() override { return screen.monitors; }

 private:
  Screen& screen;
};

// kRight sits to the right of kLeft. kRightWide keeps the same origin with a different size,
// standing for a new display mode.
constexpr MonitorArea kLeft{0, 0, 1024, 768};
constexpr MonitorArea kRight{1024, 0, 1024, 768};
constexpr MonitorArea kRightWide{1024, 0, 1280, 720};

struct Step {
  std::uint32_t at;  // milliseconds
  std::vector<MonitorArea> monitors;
  bool notice;
  // Each step is checked against LayoutChanged at that time; `reported` is the expected answer.
  bool reported;  // what LayoutChanged answers at that moment
};

struct Script {
  const char* name;
  std::vector<Step> steps;
};

TEST(DisplayChangeWatch, ReportsEachSettledChangeOnce) {
  const std::vector<MonitorArea> two{kLeft, kRight};
  const Script scripts[] = {
      {"a new mode, reported once the burst has been still for the settling time",
       {{0, {kLeft, kRight}, true, false},
        {100, {kLeft, kRightWide}, true, false},
        {400, {kLeft, kRightWide}, false, false},
        {500, {kLeft, kRightWide}, false, true},
        {600, {kLeft, kRightWide}, false, false},
        {2000, {kLeft, kRightWide}, false, false}}},
      {"a burst that ends where it began is no change",
       {{0, {kLeft}, true, false},
        {100, {kLeft, kRight}, true, false},
        {1000, {kLeft, kRight}, false, false}}},
      {"monitors listed in another order are the same monitors",
       {{0, {kRight, kLeft}, true, false}, {1000, {kRight, kLeft}, false, false}}},
      {"no monitor at all waits for the next one",
       {{0, {}, true, false},
        {1000, {}, false, false},
        {1100, {kLeft}, true, false},
        {1600, {kLeft}, false, true}}},
      {"a monitor off and on again, each reported",
       {{0, {kLeft}, true, false},
        {500, {kLeft}, false, true},
        {600, {kLeft, kRight}, true, false},
        {1100, {kLeft, kRight}, false, true}}},
      {"notices that keep coming hold the report back",
       {{0, {kLeft}, true, false},
        {300, {kLeft}, true, false},
        {600, {kLeft}, true, false},
        {900, {kLeft}, false, false},
        {1000, {kLeft}, false, true}}},
  };
  for (const Script& script : scripts) {
    // Every script starts from the two-monitor layout, so a burst that ends on those two monitors
    // is no change.
    Screen screen{two, false};
    // The second argument is the settling time in milliseconds.
    DisplayChangeWatch watch(std::make_unique<ScriptedSource>(screen), 400);
    ASSERT_TRUE(watch.Watching());
    for (const Step& step : script.steps) {
      screen.monitors = step.monitors;
      screen.notice = step.notice;
      // LayoutChanged takes the current time in milliseconds and first sees the notice and
      // monitors the test has just set.
      EXPECT_EQ(watch.LayoutChanged(step.at), step.reported) << script.name << ", at " << step.at << " ms";
    }
  }
}

TEST(DisplayChangeWatch, WithoutAWindowSystemNothingIsWatched) {
  for (const char* system : {"", "offscreen", "dummy"}) {
    // Given one of these window-system names, the watch watches nothing, and LayoutChanged stays
    // false at any time.
    DisplayChangeWatch watch{std::string(system)};
    EXPECT_FALSE(watch.Watching()) << system;
    EXPECT_FALSE(watch.LayoutChanged(0));
    EXPECT_FALSE(watch.LayoutChanged(10000));
  }
}

}  // namespace
}  // namespace gk
