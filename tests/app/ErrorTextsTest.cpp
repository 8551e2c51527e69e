/*
 * Checks the lookup from result codes to message-table ids and texts, and the string table behind
 * the title and the per-adapter status messages. LookUpErrorText maps a code to an id, its text
 * and whether that text belongs to the code itself. Codes without a text of their own fall back to
 * the general text 2100, with ownText false. DetailedStatusText picks a long message id from a
 * monitor and the adapter list, ShortStatusText picks a brief one from a single adapter record,
 * and StringTableText returns the words for either id.
 */
#include <gtest/gtest.h>

#include "app/ErrorTexts.h"

namespace gk {
namespace {

TEST(ErrorTexts, EveryCodeGetsItsTextWordForWord) {
  // One expected row. own is true only where the code has a text of its own, so the general code
  // E_FAIL is true, while unknown codes that land on the same 2100 text are false.
  struct Case {
    HResult code;
    int id;
    const char* text;
    bool own;
  };
  const Case cases[] = {
      {hr::E_FAIL, 2100, "There was an unspecified problem with this screen saver.", true},
      {ErrNoDirect3D, 2101,
       "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX.", true},
      {ErrInitFailed, 2102, "Could not initialize the screen saver.", true},
      {ErrCreateDevice, 2103, "Could not create the Direct3D device.", true},
      {ErrNoCompatibleDevice, 2104, "Could not find any compatible Direct3D devices.", true},
      {ErrNoHardwareDevice, 2105, "No hardware-accelerated Direct3D devices were found.", true},
      {ErrNeedsFeatures, 2106,
       "This screen saver requires functionality that is not available on your Direct3D hardware "
       "accelerator.",
       true},
      {ErrNeedsFeaturesInMode, 2107,
       "This screen saver requires functionality that is not available on your Direct3D hardware accelerator "
       "with "
       "the current desktop display settings.",
       true},
      {ErrMediaLoad, 2108, "Could not load required media.", true},
      {ErrResetFailed, 2109, "Could not reset the Direct3D device.", true},
      {hr::E_OUTOFMEMORY, 2110, "Not enough memory.", true},
      {hr::D3DERR_OUTOFVIDEOMEMORY, 2111, "Not enough video memory.", true},
      {ErrNoPreview, 2112, "No preview available", true},
      // Codes without a text of their own.
      {ErrDeviceResources, 2100, "There was an unspecified problem with this screen saver.", false},
      {0, 2100, "There was an unspecified problem with this screen saver.", false},
      {HResultFromBits(0x82000002), 2100, "There was an unspecified problem with this screen saver.", false},
      {HResultFromBits(0x88760868), 2100, "There was an unspecified problem with this screen saver.", false},
  };
  for (const auto& c : cases) {
    ErrorText t = LookUpErrorText(c.code);
    EXPECT_EQ(t.textId, c.id) << std::hex << c.code;
    EXPECT_EQ(t.text, c.text) << std::hex << c.code;
    EXPECT_EQ(t.ownText, c.own) << std::hex << c.code;
  }
}

TEST(ErrorTexts, TitleAndStatusTexts) {
  EXPECT_EQ(StringTableText(kTitleTextId), "Glimmerkit");
  // Ids 2200 to 2212 form an unbroken block of status texts; 2213, just past it, and 0 both give
  // an empty string rather than failing.
  for (int id = 2200; id <= 2212; ++id) EXPECT_FALSE(StringTableText(id).empty()) << id;
  EXPECT_TRUE(StringTableText(2213).empty());
  EXPECT_TRUE(StringTableText(0).empty());
  EXPECT_EQ(StringTableText(2210), "The screen saver can use hardware 3D rendering on this monitor.");
  EXPECT_EQ(
      StringTableText(2209),
      "This video adapter supports hardware 3D rendering, but it has been disabled.  No software renderer is "
      "available.  This screen saver cannot be displayed on this monitor.");
}

TEST(StatusTexts, DetailedAndShortForEveryAdapterState) {
  struct Case {
    // The five flags of an adapter record; detailed and brief are the ids expected from
    // DetailedStatusText and ShortStatusText.
    bool halPresent, halUsable, swPresent, swUsable, disableHardware;
    int detailed, brief;
  };
  // Reading a row: HAL present and usable with no software renderer gives 2200 detailed and 2210
  // brief. The same adapter with hardware disabled gives 2209, whose text says no software
  // renderer is available, and 2212 brief.
  const Case cases[] = {
      {true, true, false, false, false, 2200, 2210},  {true, true, false, false, true, 2209, 2212},
      {true, true, true, false, true, 2208, 2212},    {true, true, true, true, true, 2207, 2211},
      {true, false, true, true, false, 2201, 2211},   {true, false, true, false, false, 2202, 2212},
      {true, false, false, false, false, 2203, 2212}, {false, false, true, true, false, 2204, 2211},
      {false, false, true, false, false, 2205, 2212}, {false, false, false, false, false, 2206, 2212},
  };
  for (const auto& c : cases) {
    AdapterRecord a;
    a.halPresent = c.halPresent;
    a.halUsable = c.halUsable;
    a.swPresent = c.swPresent;
    a.swUsable = c.swUsable;
    a.disableHardware = c.disableHardware;
    MonitorRecord monitor;
    // A monitor with a handle and adapter index 0 points at the single record passed in the list.
    monitor.monitorHandle = 1;
    monitor.adapterIndex = 0;
    EXPECT_EQ(DetailedStatusText(monitor, {a}), c.detailed) << c.detailed;
    EXPECT_EQ(ShortStatusText(&a), c.brief) << c.detailed;
  }
  // A default monitor, or one with a handle but an empty adapter list, gives 2206, the same id as
  // an adapter with nothing present; a null adapter gives the brief 2212.
  MonitorRecord detached;
  EXPECT_EQ(DetailedStatusText(detached, {}), 2206);
  MonitorRecord noAdapter;
  noAdapter.monitorHandle = 1;
  EXPECT_EQ(DetailedStatusText(noAdapter, {}), 2206);
  EXPECT_EQ(ShortStatusText(nullptr), 2212);
}

}  // namespace
}  // namespace gk
