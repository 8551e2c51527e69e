// The display settings dialog without its widgets: its pages, mode lists, switches, OK and Cancel.
#include <gtest/gtest.h>

#include "app/DisplayDialogModel.h"

namespace gk {
namespace {

DisplayModeEntry Mode(std::uint32_t w, std::uint32_t h, DisplayFormat f) {
  return DisplayModeEntry{w, h, f};
}

// One device type holding three modes: one in 16-bit and two in 32-bit formats.
AdapterRecord Adapter(bool halPresent, bool halUsable, bool swUsable) {
  AdapterRecord a;
  a.halPresent = halPresent;
  a.halUsable = halUsable;
  a.swPresent = a.swUsable = swUsable;
  DeviceTypeRecord type;
  type.modes = {Mode(640, 480, DisplayFormat::R5G6B5), Mode(1024, 768, DisplayFormat::X8R8G8B8),
                Mode(1920, 1080, DisplayFormat::A8R8G8B8)};
  a.deviceTypes.push_back(type);
  return a;
}

class DisplayDialogModelTest : public ::testing::Test {
 protected:
  // Two monitors with an adapter each (hardware on the first, software only on the second) and a third
  // that no adapter drives.
  void SetUp() override {
    // The third record keeps its default fields and is driven by no adapter.
    monitors.resize(3);
    monitors[0].adapterName = "First card";
    monitors[0].adapterIndex = 0;
    monitors[1].adapterName = "llvmpipe";
    monitors[1].adapterIndex = 1;
    adapters = {Adapter(true, true, true), Adapter(false, false, true)};
  }
  std::vector<MonitorRecord> monitors;
  std::vector<AdapterRecord> adapters;
  // The model is given this flag along with the vectors; Ok is what writes the reverse-order
  // choice into it.
  bool allScreensSame = false;
};

TEST_F(DisplayDialogModelTest, ATabPerMonitorWithSeveralAdaptersAndOnePageWithOne) {
  DisplayDialogModel several(monitors, adapters, allScreensSame);
  EXPECT_TRUE(several.HasTabs());
  // Each monitor gets a numbered tab, including the one without an adapter.
  EXPECT_EQ(several.TabLabels(), (std::vector<std::string>{"Monitor 1", "Monitor 2", "Monitor 3"}));

  std::vector<MonitorRecord> one(monitors.begin(), monitors.begin() + 1);
  std::vector<AdapterRecord> single(adapters.begin(), adapters.begin() + 1);
  DisplayDialogModel alone(one, single, allScreensSame);
  EXPECT_FALSE(alone.HasTabs());
  EXPECT_EQ(alone.PageCount(), 1);
  EXPECT_TRUE(alone.TabLabels().empty());
}

TEST_F(DisplayDialogModelTest, ModeListStartsWithAutomaticAndShowsTheSavedMode) {
  adapters[0].savedWidth = 1024;
  adapters[0].savedHeight = 768;
  adapters[0].savedFormat = static_cast<std::uint32_t>(DisplayFormat::X8R8G8B8);
  DisplayDialogModel model(monitors, adapters, allScreensSame);
  const DisplayPageView page = model.Page(0);
  // Item 0 is Automatic with mode -1, and each later item is mode index + 1. The saved 1024 x 768
  // in 32-bit is mode 1, so item 2 is selected.
  EXPECT_EQ(page.modes, (std::vector<ModeItem>{{"Automatic", -1},
                                               {"640 by 480, 16 bit color", 0},
                                               {"1024 by 768, 32 bit color", 1},
                                               {"1920 by 1080, 32 bit color", 2}}));
  EXPECT_EQ(page.selectedMode, 2);
  EXPECT_EQ(model.Page(1).selectedMode, 0) << "nothing saved: Automatic";

  // SelectMode takes an item index and writes the saved fields at once: item 3 saves mode 2. Item
  // 0 clears all three saved fields to zero.
  model.SelectMode(0, 3);
  EXPECT_EQ(adapters[0].savedWidth, 1920u);
  EXPECT_EQ(adapters[0].savedFormat, static_cast<std::uint32_t>(DisplayFormat::A8R8G8B8));
  model.SelectMode(0, 0);
  EXPECT_EQ(adapters[0].savedWidth, 0u);
  EXPECT_EQ(adapters[0].savedHeight, 0u);
  EXPECT_EQ(adapters[0].savedFormat, 0u);
}

TEST_F(DisplayDialogModelTest, WhatEachMonitorCanDoDecidesTheSwitches) {
  struct Case {
    const char* name;
    AdapterRecord adapter;
    bool disable;
    bool disableEnabled, usageEnabled, leaveBlackShown;
    int shortText;
  };
  AdapterRecord unusableHardware = Adapter(true, false, false);
  // Hardware is present but there are no modes and nothing is usable.
  unusableHardware.deviceTypes.clear();
  const Case cases[] = {
      {"hardware", Adapter(true, true, true), false, true, true, false, 2210},
      {"hardware switched off", Adapter(true, true, true), true, true, true, false, 2211},
      {"hardware switched off, no software", Adapter(true, true, false), true, true, false, true, 2212},
      {"software only", Adapter(false, false, true), false, false, true, false, 2211},
      {"hardware lacks what the show needs", unusableHardware, false, false, false, true, 2212},
  };
  for (const Case& c : cases) {
    // Each case works on a copy, so setting disableHardware never changes the table.
    std::vector<AdapterRecord> one = {c.adapter};
    one[0].disableHardware = c.disable;
    std::vector<MonitorRecord> monitor(1);
    monitor[0].adapterIndex = 0;
    DisplayDialogModel model(monitor, one, allScreensSame);
    const DisplayPageView page = model.Page(0);
    EXPECT_EQ(page.disableEnabled, c.disableEnabled) << c.name;
    // The switch shows as checked only where it can be changed.
    EXPECT_EQ(page.disableChecked, c.disableEnabled && c.disable) << c.name;
    EXPECT_EQ(page.usageEnabled, c.usageEnabled) << c.name;
    EXPECT_EQ(page.leaveBlackChecked, c.leaveBlackShown) << c.name;
    EXPECT_TRUE(page.modeControlsEnabled) << c.name << ": one monitor has no usage choice";
    EXPECT_EQ(page.shortTextId, c.shortText) << c.name;
    EXPECT_FALSE(one[0].leaveBlack) << c.name << ": showing the monitor black changes no setting";
  }
}

TEST_F(DisplayDialogModelTest, AMonitorWithoutAdapterShowsNothingToChoose) {
  DisplayDialogModel model(monitors, adapters, allScreensSame);
  // With no adapter every control is disabled, the page shows black and the mode list is empty.
  // Setters on it change nothing.
  const DisplayPageView page = model.Page(2);
  EXPECT_EQ(page.shortTextId, 2212);
  EXPECT_FALSE(page.disableEnabled);
  EXPECT_FALSE(page.usageEnabled);
  EXPECT_TRUE(page.leaveBlackChecked);
  EXPECT_FALSE(page.modeControlsEnabled);
  EXPECT_TRUE(page.modes.empty());
  EXPECT_EQ(model.HelpTextId(2), 2206);
  model.SetLeaveBlack(2, false);  // nothing to change, nothing breaks
  model.SelectMode(2, 1);
}

TEST_F(DisplayDialogModelTest, HelpNamesTheAdapterAndItsDetailedStatus) {
  // Adapter 0 has hardware switched off and no software, while adapter 1 is software only; each
  // combination gets its own help text.
  adapters[0].disableHardware = true;
  adapters[0].swPresent = false;
  monitors[0].monitorHandle = 1;
  monitors[1].monitorHandle = 2;
  DisplayDialogModel model(monitors, adapters, allScreensSame);
  EXPECT_EQ(model.HelpCaption(0), "First card");
  EXPECT_EQ(model.HelpTextId(0), 2209);
  EXPECT_EQ(model.HelpTextId(1), 2204);
}

TEST_F(DisplayDialogModelTest, CancelPutsBackWhatTheDialogFoundAndOkKeepsTheEdits) {
  adapters[1].leaveBlack = true;
  {
    DisplayDialogModel model(monitors, adapters, allScreensSame);
    model.SetLeaveBlack(0, true);
    // Leaving a monitor black disables its mode controls.
    EXPECT_FALSE(model.Page(0).modeControlsEnabled);
    model.SetLeaveBlack(1, false);
    model.SetDisableHardware(0, true);
    model.SelectMode(0, 2);
    model.SetReverseOrder(true);
    model.Cancel();
  }
  EXPECT_FALSE(adapters[0].leaveBlack);
  EXPECT_TRUE(adapters[1].leaveBlack);
  EXPECT_FALSE(adapters[0].disableHardware);
  EXPECT_EQ(adapters[0].savedWidth, 0u);
  EXPECT_FALSE(allScreensSame);

  DisplayDialogModel model(monitors, adapters, allScreensSame);
  model.SetLeaveBlack(1, false);
  model.SetReverseOrder(true);
  // Ok keeps the edits already written to the adapters and copies the reverse-order choice into
  // allScreensSame.
  model.Ok();
  EXPECT_FALSE(adapters[1].leaveBlack);
  EXPECT_TRUE(allScreensSame);
}

}  // namespace
}  // namespace gk
