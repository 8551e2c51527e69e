/*
 * Exercises the rules that turn adapter, monitor and mode lists into a device choice. Mode lists
 * are filtered first, then vertex processing flags and depth formats are picked. Adapters are
 * collected against monitors, and the best adapter and an initial mode are chosen. Full-screen and
 * windowed devices are then set up. FakeProbe answers every CheckDeviceType and CheckDepthStencil
 * query from sets each test fills, and small builders make modes, monitors and adapter records.
 * CollectAdapters writes adapter indices back into the monitor list it gets. The SetUp functions
 * change the AdapterRecord they get: its current device type, its current mode and its saved mode.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/DeviceChoice.h"

namespace gk {
namespace {

using F = DisplayFormat;

// A made-up machine: which device types render which formats, and which depth formats they have.
class FakeProbe : public AdapterProbe {
 public:
  // Keyed by (adapter ordinal, device type, back buffer format). CheckDeviceType ignores the
  // adapter format, so only the back buffer format decides whether a type can render.
  std::set<std::tuple<int, DeviceType, F>> fullScreen;  // (adapter, type, format) CheckDeviceType passes
  std::set<std::tuple<int, DeviceType, F>> windowed;
  // Defaults to D24S8, so depth checks pass unless a test replaces the set. CheckDepthStencil
  // ignores adapter, type and render format.
  std::set<F> depthFormats{F::D24S8};
  // Reported only for HAL. With both the transform-and-lighting and pure device bits set,
  // ChooseBehaviour starts at pure hardware vertex processing.
  std::uint32_t halCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;

  DeviceCaps GetDeviceCaps(int adapter, DeviceType type) override {
    // Every non-HAL type gets zero capability bits, which leaves software vertex processing as the
    // only behaviour ChooseBehaviour asks about.
    return DeviceCaps{adapter, type, type == DeviceType::HAL ? halCaps : 0u, 0};
  }
  bool CheckDeviceType(int adapter, DeviceType type, F adapterFormat, F backBuffer,
                       bool isWindowed) override {
    // Windowed and full-screen answers come from separate sets, so a test can allow a format in
    // only one of them.
    return (isWindowed ? windowed : fullScreen).count({adapter, type, backBuffer}) > 0;
  }
  bool CheckDepthStencil(int, DeviceType, F, F depth) override { return depthFormats.count(depth) > 0; }

  // Fills both sets, so each listed format passes windowed and full screen alike.
  void Allow(int adapter, DeviceType type, std::initializer_list<F> formats) {
    for (F f : formats) {
      fullScreen.insert({adapter, type, f});
      windowed.insert({adapter, type, f});
    }
  }
};

// DisplayMode is built as width, height, refresh rate, format. By default it is a 32-bit mode at
// 60 Hz.
DisplayMode Mode(std::uint32_t w, std::uint32_t h, F f = F::X8R8G8B8, std::uint32_t hz = 60) {
  return DisplayMode{w, h, hz, f};
}

MonitorRecord Monitor(std::uintptr_t handle) {
  MonitorRecord m;
  m.monitorHandle = handle;
  return m;
}

AdapterDescription Adapter(std::uintptr_t handle, DisplayMode desktop, std::vector<DisplayMode> modes) {
  AdapterDescription a;
  a.description = "renderer";
  // The handle is cut to one byte to give each adapter a distinct identifier byte. The same handle
  // is what CollectAdapters matches against MonitorRecord::monitorHandle.
  a.deviceIdentifier[0] = static_cast<std::uint8_t>(handle);
  a.monitorHandle = handle;
  a.desktopMode = desktop;
  a.modes = std::move(modes);
  return a;
}

// Accepts any caps, behaviour flags and format, so only the probe limits what is usable.
const AcceptDeviceFn kAcceptAll = [](const DeviceCaps&, std::uint32_t, F) { return true; };

// Traced from the expectation: 639 x 480 and 640 x 399 are dropped while 640 x 400 stays, and the
// 60 and 75 Hz 1024 x 768 modes merge into one. The result is ordered by width, then height, with
// R5G6B5 ahead of X8R8G8B8 at the same size.
TEST(AcceptedModes, FiltersMergesRefreshRatesAndSorts) {
  auto modes = AcceptedModes({Mode(1024, 768, F::X8R8G8B8, 60), Mode(639, 480), Mode(640, 399),
                              Mode(640, 400), Mode(1024, 768, F::X8R8G8B8, 75), Mode(800, 600, F::R5G6B5),
                              Mode(800, 600), Mode(1920, 1080), Mode(1024, 600)});
  std::vector<std::tuple<std::uint32_t, std::uint32_t, F>> got;
  for (const auto& m : modes) got.emplace_back(m.width, m.height, m.format);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, F>> want = {
      {640, 400, F::X8R8G8B8},  {800, 600, F::R5G6B5},    {800, 600, F::X8R8G8B8},
      {1024, 600, F::X8R8G8B8}, {1024, 768, F::X8R8G8B8}, {1920, 1080, F::X8R8G8B8}};
  EXPECT_EQ(got, want);
}

TEST(AcceptedModes, KeepsAtMostAHundredDistinctModes) {
  std::vector<DisplayMode> many;
  // Widths 2000 down to 1851, all distinct. Only the first hundred listed (2000 to 1901) survive,
  // and sorting puts 1901 at the front.
  for (std::uint32_t i = 0; i < 150; ++i) many.push_back(Mode(2000 - i, 1000));
  auto modes = AcceptedModes(many);
  ASSERT_EQ(modes.size(), kMaxDistinctModes);
  EXPECT_EQ(modes.front().width, 1901u);  // the first hundred listed, sorted
  EXPECT_EQ(modes.back().width, 2000u);
}

// The accept callback is asked in the order pure hardware, hardware, mixed, software, and the
// first accepted flag set is returned.
TEST(ChooseBehaviour, CascadesFromPureHardwareToSoftware) {
  DeviceCaps tnl{0, DeviceType::HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0};
  std::vector<std::uint32_t> asked;
  // Each callback it returns records every flag set asked about and accepts only the one given
  // value. It captures asked by reference, so the vector outlives each call.
  auto refuseAllBut = [&](std::uint32_t allowed) {
    return [&asked, allowed](const DeviceCaps&, std::uint32_t flags, F) {
      asked.push_back(flags);
      return flags == allowed;
    };
  };
  EXPECT_EQ(ChooseBehaviour(tnl, F::X8R8G8B8, refuseAllBut(D3DCREATE_SOFTWARE_VERTEXPROCESSING)),
            D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_EQ(asked,
            (std::vector<std::uint32_t>{D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING}));
  asked.clear();
  // Without transform-and-lighting caps only software processing is offered, hence exactly one
  // question.
  DeviceCaps noTnl{0, DeviceType::SW, 0, 0};
  EXPECT_EQ(ChooseBehaviour(noTnl, F::X8R8G8B8, refuseAllBut(D3DCREATE_SOFTWARE_VERTEXPROCESSING)),
            D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_EQ(asked.size(), 1u);
  // No offered flag set equals 0, so every one is refused and the result is empty.
  EXPECT_EQ(ChooseBehaviour(noTnl, F::X8R8G8B8, refuseAllBut(0)), std::nullopt);
  EXPECT_EQ(ChooseBehaviour(tnl, F::X8R8G8B8, kAcceptAll),
            D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
}

// The expectations pin part of the search order: D24S8 is taken when D32 and D15S1 are also
// present, D16 comes before D24X8, and D15S1 alone gives nothing.
TEST(FindDepthStencilFormat, TakesTheFirstOfTheSixteenBitOrder) {
  FakeProbe probe;
  probe.depthFormats = {F::D32, F::D24S8, F::D15S1};
  EXPECT_EQ(FindDepthStencilFormat(probe, 0, DeviceType::HAL, F::X8R8G8B8), F::D24S8);
  probe.depthFormats = {F::D15S1};  // too few depth bits
  EXPECT_EQ(FindDepthStencilFormat(probe, 0, DeviceType::HAL, F::X8R8G8B8), std::nullopt);
  probe.depthFormats = {F::D16, F::D24X8};
  EXPECT_EQ(FindDepthStencilFormat(probe, 0, DeviceType::HAL, F::X8R8G8B8), F::D16);
}

// CollectAdapters writes adapterIndex into monitors, so every test gets a fresh vector from the
// fixture.
class CollectAdaptersTest : public ::testing::Test {
 protected:
  FakeProbe probe;
  std::vector<MonitorRecord> monitors;
  DeviceOptions options;
};

TEST_F(CollectAdaptersTest, MatchesMonitorsAndBuildsModeEntries) {
  // Monitor handles 0, 11 and 12. Only the adapter with handle 12 matches one, at index 2, so the
  // first monitor stays unmatched.
  monitors = {Monitor(0), Monitor(11), Monitor(12)};  // a display not on the desktop first
  probe.Allow(0, DeviceType::HAL, {F::X8R8G8B8});
  probe.Allow(0, DeviceType::SW, {F::X8R8G8B8, F::R5G6B5});
  // The probe allows formats only for ordinal 0, the first description. The second adapter, with
  // handle 99, therefore gets no device types.
  auto adapters = CollectAdapters(
      {Adapter(12, Mode(1024, 768), {Mode(1024, 768), Mode(800, 600, F::R5G6B5), Mode(320, 200)}),
       Adapter(99, Mode(800, 600), {Mode(800, 600)})},
      monitors, probe, kAcceptAll, options);
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[0].monitorIndex, 2);
  EXPECT_EQ(monitors[2].adapterIndex, 0);
  EXPECT_EQ(monitors[0].adapterIndex, -1);
  EXPECT_EQ(adapters[1].monitorIndex, -1);  // its monitor handle matches no monitor

  const AdapterRecord& a = adapters[0];
  // HAL renders X8R8G8B8 and SW renders both formats, so each type has at least one mode. The 320
  // x 200 mode is filtered out before any type sees it.
  EXPECT_TRUE(a.halPresent && a.halUsable && a.swPresent && a.swUsable);
  ASSERT_EQ(a.deviceTypes.size(), 2u);
  EXPECT_EQ(a.deviceTypes[0].name, "HAL");
  EXPECT_EQ(a.deviceTypes[1].name, "SW");
  EXPECT_TRUE(a.deviceTypes[0].canWindowed);
  // HAL cannot render R5G6B5, so its 800 x 600 mode is missing.
  ASSERT_EQ(a.deviceTypes[0].modes.size(), 1u);
  // The flags come from ChooseBehaviour with halCaps and kAcceptAll. The depth stays Unknown
  // because these options do not ask for a depth buffer.
  EXPECT_EQ(a.deviceTypes[0].modes[0],
            (DisplayModeEntry{1024, 768, F::X8R8G8B8,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, F::Unknown}));
  ASSERT_EQ(a.deviceTypes[1].modes.size(), 2u);
  // SW caps carry no bits, so software vertex processing is the behaviour. The 16-bit 800 x 600
  // sorts first.
  EXPECT_EQ(a.deviceTypes[1].modes[0],
            (DisplayModeEntry{800, 600, F::R5G6B5, D3DCREATE_SOFTWARE_VERTEXPROCESSING, F::Unknown}));
  EXPECT_EQ(a.deviceTypes[1].caps.adapterOrdinal, 0);
  EXPECT_EQ(a.deviceTypes[1].caps.deviceType, DeviceType::SW);

  EXPECT_FALSE(adapters[1].halPresent || adapters[1].swPresent);
  EXPECT_TRUE(adapters[1].deviceTypes.empty());
  // True because adapter 0 has usable types, even though adapter 1 has none.
  EXPECT_TRUE(AnyUsableDevice(adapters));
}

TEST_F(CollectAdaptersTest, RefusedDevicesArePresentButNotUsable) {
  monitors = {Monitor(1)};
  probe.Allow(0, DeviceType::HAL, {F::X8R8G8B8});
  // Refuses every HAL caps. HAL is therefore present, since the probe allows a format, but not
  // usable; SW is absent, since no SW format is allowed.
  AcceptDeviceFn refuseHal = [](const DeviceCaps& caps, std::uint32_t, F) {
    return caps.deviceType == DeviceType::SW;
  };
  auto adapters =
      CollectAdapters({Adapter(1, Mode(1024, 768), {Mode(1024, 768)})}, monitors, probe, refuseHal, options);
  EXPECT_TRUE(adapters[0].halPresent);
  EXPECT_FALSE(adapters[0].halUsable);
  EXPECT_FALSE(adapters[0].swPresent);
  EXPECT_FALSE(AnyUsableDevice(adapters));
}

TEST_F(CollectAdaptersTest, WithADepthBufferFormatsWithoutDepthAreDropped) {
  monitors = {Monitor(1)};
  // With a depth buffer wanted and no depth format passing, every HAL mode is dropped. HAL stays
  // present but becomes unusable.
  options.wantDepthBuffer = true;
  probe.Allow(0, DeviceType::HAL, {F::X8R8G8B8, F::R5G6B5});
  probe.depthFormats = {};
  auto none = CollectAdapters({Adapter(1, Mode(1024, 768), {Mode(1024, 768), Mode(800, 600, F::R5G6B5)})},
                              monitors, probe, kAcceptAll, options);
  EXPECT_TRUE(none[0].halPresent);
  EXPECT_FALSE(none[0].halUsable);
  probe.depthFormats = {F::D24X8};
  auto some =
      CollectAdapters({Adapter(1, Mode(1024, 768), {Mode(1024, 768)})}, monitors, probe, kAcceptAll, options);
  ASSERT_TRUE(some[0].halUsable);
  EXPECT_EQ(some[0].deviceTypes[0].modes[0].depthStencilFormat, F::D24X8);
}

TEST_F(CollectAdaptersTest, NoMoreThanNineAdapters) {
  // Twelve identical descriptions with an empty monitor list; the result is capped at nine
  // adapters.
  std::vector<AdapterDescription> many(12, Adapter(1, Mode(800, 600), {}));
  EXPECT_EQ(CollectAdapters(many, monitors, probe, kAcceptAll, options).size(), 9u);
}

// Adapter records made by hand for the choice rules.
AdapterRecord Usable(bool hal, bool sw) {
  AdapterRecord a;
  a.halPresent = a.halUsable = hal;
  a.swPresent = a.swUsable = sw;
  // Fields in order: type, caps, name, windowed flag and a single 800 x 600 mode entry.
  if (hal) a.deviceTypes.push_back(DeviceTypeRecord{DeviceType::HAL, {}, "HAL", true, {{800, 600}}});
  if (sw) a.deviceTypes.push_back(DeviceTypeRecord{DeviceType::SW, {}, "SW", true, {{800, 600}}});
  return a;
}

std::vector<MonitorRecord> MonitorsFor(std::vector<int> adapterIndices) {
  std::vector<MonitorRecord> monitors;
  for (int a : adapterIndices) {
    // Monitor i gets handle i + 1. An adapterIndex of -1 marks a monitor that no adapter drives.
    MonitorRecord m = Monitor(monitors.size() + 1);
    m.adapterIndex = a;
    monitors.push_back(m);
  }
  return monitors;
}

// Traced: monitors {0,1,2} find the HAL on adapter 2. Monitors {0,1} have only software, and the
// later one, 1, wins. Monitors {-1,0} skip the unmatched monitor and give 0, and {-1} gives -1.
TEST(FindBestAdapter, FirstHardwareElseLastSoftware) {
  std::vector<AdapterRecord> adapters = {Usable(false, true), Usable(false, true), Usable(true, true)};
  EXPECT_EQ(FindBestAdapter(MonitorsFor({0, 1, 2}), adapters), 2);
  EXPECT_EQ(FindBestAdapter(MonitorsFor({0, 1}), adapters), 1);
  EXPECT_EQ(FindBestAdapter(MonitorsFor({-1, 0}), adapters), 0);
  EXPECT_EQ(FindBestAdapter(MonitorsFor({-1}), adapters), -1);
  std::vector<AdapterRecord> nothing = {Usable(false, false)};
  EXPECT_EQ(FindBestAdapter(MonitorsFor({0}), nothing), -1);
}

TEST(MonitorsWithScreenDevices, LeaveBlackAndDisabledHardwareWithoutSoftware) {
  std::vector<AdapterRecord> adapters = {Usable(true, false), Usable(true, false), Usable(true, true),
                                         Usable(false, false)};
  adapters[0].leaveBlack = true;
  adapters[1].disableHardware = true;  // no software device: stays black
  adapters[2].disableHardware = true;  // software takes over
  // Expected {3} is a monitor index. Monitor 0's adapter is left black. Monitor 1's adapter has
  // hardware disabled and no software, so it is forced black. Monitor 2 has no adapter, and
  // monitor 4's adapter has nothing usable. Only monitor 3, where software replaces disabled
  // hardware, gets a device.
  auto monitors = MonitorsFor({0, 1, -1, 2, 3});
  EXPECT_EQ(MonitorsWithScreenDevices(monitors, adapters), (std::vector<int>{3}));
  EXPECT_TRUE(adapters[1].leaveBlack);
  EXPECT_FALSE(adapters[2].leaveBlack);
}

// A type with the given mode entries.
DeviceTypeRecord TypeWith(DeviceType type, std::vector<DisplayModeEntry> modes) {
  // The name follows the type: "HAL" for HAL, "SW" for anything else.
  return DeviceTypeRecord{type, {}, type == DeviceType::HAL ? "HAL" : "SW", true, std::move(modes)};
}

// Only size and format are set; behaviour flags and depth format keep their defaults.
DisplayModeEntry E(std::uint32_t w, std::uint32_t h, F f = F::X8R8G8B8) {
  return DisplayModeEntry{w, h, f};
}

TEST(ChooseInitialMode, Table) {
  struct Case {
    const char* what;
    DeviceType type;
    std::vector<DisplayModeEntry> modes;
    std::uint32_t savedWidth, savedHeight, savedFormat;
    std::size_t expected;
  };
  // savedFormat holds the format as a plain number, so a saved mode matches only when this value
  // and the entry's format agree.
  const std::uint32_t x8 = static_cast<std::uint32_t>(F::X8R8G8B8);
  const std::vector<DisplayModeEntry> hal = {E(800, 600, F::R5G6B5), E(800, 600), E(1024, 768, F::R5G6B5),
                                             E(1024, 768), E(1280, 1024)};
  // Every case uses a 1024 x 768 desktop. HAL cases fall back to the desktop size with 32-bit
  // first, then to the largest size. SW cases prefer the desktop's 4:3 shape at the smallest
  // height above 400, with 16-bit first. A matching saved mode beats all of these.
  const Case cases[] = {
      {"saved mode listed", DeviceType::HAL, hal, 800, 600, x8, 1},
      {"saved mode not listed: desktop size", DeviceType::HAL, hal, 1600, 1200, x8, 3},
      {"saved format differs: desktop size", DeviceType::HAL, hal, 800, 600, 99, 3},
      {"desktop size, 32-bit preferred", DeviceType::HAL, hal, 0, 0, 0, 3},
      {"desktop size only 16-bit", DeviceType::HAL, {E(800, 600), E(1024, 768, F::R5G6B5)}, 0, 0, 0, 1},
      {"no desktop size: largest, 32-bit first",
       DeviceType::HAL,
       {E(640, 480), E(800, 600, F::R5G6B5), E(800, 600)},
       0,
       0,
       0,
       2},
      {"SW: smallest height, skipping 400, 16-bit first",
       DeviceType::SW,
       {E(640, 400, F::R5G6B5), E(640, 480), E(640, 480, F::R5G6B5), E(800, 480), E(800, 600)},
       0,
       0,
       0,
       2},
      {"SW: smallest height without 16-bit: the last",
       DeviceType::SW,
       {E(640, 400), E(640, 480), E(640, 480, F::A8R8G8B8), E(800, 600)},
       0,
       0,
       0,
       2},
      {"SW: the desktop's shape before a smaller height",
       DeviceType::SW,
       {E(720, 400), E(854, 480), E(640, 480), E(800, 600)},
       0,
       0,
       0,
       2},
      {"SW: no mode of the desktop's shape: smallest height",
       DeviceType::SW,
       {E(854, 480), E(1280, 720)},
       0,
       0,
       0,
       0},
      {"SW: a saved mode of another shape is still the saved mode",
       DeviceType::SW,
       {E(640, 480), E(1280, 720)},
       1280,
       720,
       x8,
       1},
      {"SW: only height 400: largest", DeviceType::SW, {E(640, 400, F::R5G6B5), E(640, 400)}, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    // A fresh adapter per case, so saved values from one case never leak into the next.
    AdapterRecord adapter;
    adapter.desktopMode = Mode(1024, 768);
    adapter.savedWidth = c.savedWidth;
    adapter.savedHeight = c.savedHeight;
    adapter.savedFormat = c.savedFormat;
    EXPECT_EQ(ChooseInitialMode(adapter, TypeWith(c.type, c.modes)), c.expected) << c.what;
  }
}

TEST(FullScreenBackBufferSize, TakesTheMonitorsShapeAtTheModesHeight) {
  struct Case {
    std::uint32_t width, height;
    int monitorWidth, monitorHeight;
    BackBufferSize expected;
  };
  // The mode's height is kept and the width follows the monitor's ratio: 480 × 1920 / 1080 ≈ 853.3
  // gives 853, and 720 × 1024 / 768 gives 960. 1366/768 differs from 16:9 by under half a percent,
  // so it is left unchanged.
  const Case cases[] = {
      {640, 480, 1024, 768, {640, 480}},     // already the monitor's shape
      {640, 480, 1920, 1080, {853, 480}},    // a 4:3 mode on a wide monitor
      {1280, 720, 1024, 768, {960, 720}},    // a stored wide mode on a 4:3 monitor
      {1366, 768, 1920, 1080, {1366, 768}},  // within half a percent counts as the same shape
      {800, 600, 0, 0, {800, 600}},          // monitor unknown: the mode as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullScreenBackBufferSize(c.width, c.height, c.monitorWidth, c.monitorHeight), c.expected)
        << c.width << "x" << c.height << " on " << c.monitorWidth << "x" << c.monitorHeight;
  }
}

TEST(NextLowerMode, Table) {
  struct Case {
    const char* what;
    std::vector<DisplayModeEntry> modes;
    std::size_t current;
    std::optional<std::size_t> expected;
  };
  // From a 32-bit mode the same size in 16-bit comes next. Otherwise the cases show the choice
  // among smaller modes: a 32-bit candidate displaces a 16-bit best, a 16-bit one needs a strictly
  // larger area to displace a 32-bit best, and equal area displaces only when the best is 16-bit.
  const Case cases[] = {
      {"32-bit: same size in 16-bit first", {E(800, 600), E(1024, 768, F::R5G6B5), E(1024, 768)}, 2, 1},
      {"16-bit: the largest smaller 32-bit",
       {E(640, 480), E(800, 600), E(1024, 768, F::R5G6B5), E(1024, 768)},
       2,
       1},
      {"a larger 16-bit replaces a smaller 32-bit",
       {E(640, 480), E(800, 600, F::R5G6B5), E(1024, 768)},
       2,
       1},
      {"a 32-bit replaces a 16-bit best whatever its area",
       {E(640, 600, F::R5G6B5), E(700, 500), E(1024, 768)},
       2,
       1},
      {"32-bit best: equal area does not replace", {E(800, 600), E(600, 800), E(1024, 768, F::R5G6B5)}, 2, 0},
      {"16-bit best: equal area replaces",
       {E(800, 600, F::R5G6B5), E(600, 800, F::R5G6B5), E(1024, 768, F::R5G6B5)},
       2,
       1},
      {"the smallest has no lower mode", {E(640, 480), E(800, 600)}, 0, std::nullopt},
      {"16-bit smallest after its 32-bit twin", {E(640, 480, F::R5G6B5), E(640, 480)}, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NextLowerMode(c.modes, c.current), c.expected) << c.what;
}

TEST(NextLowerMode, AlwaysReachesTheEnd) {
  std::vector<DisplayModeEntry> modes;
  for (std::uint32_t w : {640u, 800u, 1024u, 1280u, 1600u}) {
    // Heights 480, 600, 768, 960 and 1200, each size listed 16-bit then 32-bit.
    modes.push_back(E(w, w * 3 / 4, F::R5G6B5));
    modes.push_back(E(w, w * 3 / 4));
  }
  // Starting at the largest 32-bit mode, each of the ten modes is visited once: nine steps ending
  // at 640 wide. The step assertion stops a cycle from hanging the test.
  std::size_t current = modes.size() - 1;
  int steps = 0;
  while (auto next = NextLowerMode(modes, current)) {
    current = *next;
    ASSERT_LT(++steps, 20);
  }
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(modes[current].width, 640u);
}

class FullScreenSetUp : public ::testing::Test {
 protected:
  void SetUp() override {
    adapter.desktopMode = Mode(1024, 768);
    adapter.deviceIdentifier[0] = 7;
    adapter.monitorIndex = 0;
    // HAL has three modes, the last being the 1024 x 768 desktop size in 32-bit; SW has one 640 x
    // 480 mode. The depth formats stored here are passed straight into each request.
    adapter.deviceTypes.push_back(
        TypeWith(DeviceType::HAL,
                 {DisplayModeEntry{800, 600, F::X8R8G8B8, D3DCREATE_HARDWARE_VERTEXPROCESSING, F::D24S8},
                  DisplayModeEntry{1024, 768, F::R5G6B5, D3DCREATE_HARDWARE_VERTEXPROCESSING, F::D16},
                  DisplayModeEntry{1024, 768, F::X8R8G8B8, D3DCREATE_HARDWARE_VERTEXPROCESSING, F::D24S8}}));
    adapter.deviceTypes.push_back(
        TypeWith(DeviceType::SW,
                 {DisplayModeEntry{640, 480, F::R5G6B5, D3DCREATE_SOFTWARE_VERTEXPROCESSING, F::D16}}));
  }
  // Fails every mode larger than maxWidth, recording the tries.
  CreateDeviceFn FailAbove(std::uint32_t maxWidth, HResult failure = hr::E_OUTOFMEMORY) {
    // Records every request before answering, so tests can check both the order of tries and their
    // count.
    return [this, maxWidth, failure](const DeviceRequest& r) {
      tries.push_back(r);
      return r.width > maxWidth ? failure : hr::S_OK;
    };
  }

  AdapterRecord adapter;
  // Brace-initialises only the first DeviceOptions member; the requests below then carry the depth
  // buffer flag.
  DeviceOptions options{true};
  std::vector<DeviceRequest> tries;
};

TEST_F(FullScreenSetUp, FirstTrySucceedsAndStoresNothing) {
  // Adapter ordinal 3 passes straight into the request. The initial mode is index 2, the desktop
  // size, and it works on the first try, so nothing needs storing.
  auto setup = SetUpFullScreenDevice(3, adapter, options, true, FailAbove(5000));
  EXPECT_EQ(setup.result, hr::S_OK);
  EXPECT_FALSE(setup.storeSavedMode);
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_EQ(tries[0], (DeviceRequest{3, DeviceType::HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, false, 1024,
                                     768, F::X8R8G8B8, true, F::D24S8}));
  EXPECT_EQ(adapter.currentDeviceTypeIndex, 0u);
  EXPECT_EQ(adapter.deviceTypes[0].currentModeIndex, 2u);
  EXPECT_EQ(adapter.savedWidth, 0u);
}

TEST_F(FullScreenSetUp, LowerModeThatWorksBecomesTheSavedMode) {
  // At width 800 and below: both 1024 x 768 tries fail, then NextLowerMode reaches 800 x 600 in
  // 32-bit. That mode works and is written into the saved fields.
  auto setup = SetUpFullScreenDevice(0, adapter, options, true, FailAbove(800));
  EXPECT_EQ(setup.result, hr::S_OK);
  ASSERT_EQ(tries.size(), 3u);
  EXPECT_EQ(tries[0].backBufferFormat, F::X8R8G8B8);  // desktop size, 32-bit
  EXPECT_EQ(tries[1].backBufferFormat, F::R5G6B5);    // the same size in 16-bit
  EXPECT_EQ(tries[2].width, 800u);                    // then smaller
  EXPECT_TRUE(setup.storeSavedMode);
  EXPECT_EQ(adapter.savedWidth, 800u);
  EXPECT_EQ(adapter.savedHeight, 600u);
  EXPECT_EQ(adapter.savedFormat, static_cast<std::uint32_t>(F::X8R8G8B8));
  EXPECT_EQ(adapter.deviceTypes[0].currentModeIndex, 0u);

  // The next run starts with the stored mode.
  tries.clear();
  // ChooseInitialMode now finds the saved 800 x 600 entry, so one try suffices.
  SetUpFullScreenDevice(0, adapter, options, true, FailAbove(5000));
  ASSERT_EQ(tries.size(), 1u);
  EXPECT_EQ(tries[0].width, 800u);
}

TEST_F(FullScreenSetUp, WithoutASettingsPathTheWorkingModeIsNotStored) {
  // The fourth argument is false, so the working lower mode is neither flagged nor written into
  // the adapter.
  auto setup = SetUpFullScreenDevice(0, adapter, options, false, FailAbove(800));
  EXPECT_EQ(setup.result, hr::S_OK);
  EXPECT_FALSE(setup.storeSavedMode);
  EXPECT_EQ(adapter.savedWidth, 0u);
}

TEST_F(FullScreenSetUp, EveryModeFailingReturnsTheLastFailure) {
  // Every HAL mode fails: three tries, and the software type is never tried.
  auto setup = SetUpFullScreenDevice(0, adapter, options, true, FailAbove(0, hr::D3DERR_OUTOFVIDEOMEMORY));
  EXPECT_EQ(setup.result, hr::D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(tries.size(), 3u);
  EXPECT_FALSE(setup.storeSavedMode);
}

TEST_F(FullScreenSetUp, DisabledHardwareUsesSoftware) {
  adapter.disableHardware = true;
  // With hardware disabled the SW type at index 1 is used, with its single 640 x 480 mode.
  auto setup = SetUpFullScreenDevice(0, adapter, options, true, FailAbove(5000));
  EXPECT_EQ(setup.result, hr::S_OK);
  EXPECT_EQ(adapter.currentDeviceTypeIndex, 1u);
  EXPECT_EQ(tries[0].deviceType, DeviceType::SW);
  EXPECT_EQ(tries[0].width, 640u);

  // With the SW type removed, disabled hardware leaves no device type to use.
  adapter.deviceTypes.pop_back();
  EXPECT_EQ(SetUpFullScreenDevice(0, adapter, options, true, FailAbove(5000)).result, ErrNoHardwareDevice);
}

TEST(WindowedSetUp, ChoosesTypeAndFirstPassingFormat) {
  FakeProbe probe;
  AdapterRecord adapter;
  adapter.desktopMode = Mode(1024, 768, F::X8R8G8B8);
  adapter.deviceTypes = {TypeWith(DeviceType::HAL, {E(800, 600)}), TypeWith(DeviceType::SW, {E(800, 600)})};
  adapter.deviceTypes[0].caps.deviceType = DeviceType::HAL;
  adapter.deviceTypes[1].caps.deviceType = DeviceType::SW;
  // Only adapter 2 passes, and only for A8R8G8B8 on HAL and R5G6B5 on SW. The desktop's X8R8G8B8
  // fails, so the first passing format is taken.
  probe.windowed = {{2, DeviceType::HAL, F::A8R8G8B8}, {2, DeviceType::SW, F::R5G6B5}};
  std::vector<DeviceRequest> made;
  CreateDeviceFn create = [&](const DeviceRequest& r) {
    made.push_back(r);
    return hr::S_OK;
  };
  DeviceOptions options{true};

  auto setup = SetUpWindowedDevice(2, adapter, probe, kAcceptAll, options, create);
  EXPECT_EQ(setup.result, hr::S_OK);
  EXPECT_EQ(adapter.currentDeviceTypeIndex, 0u);
  ASSERT_EQ(made.size(), 1u);
  // Windowed requests carry zero size. Software vertex processing matches the record's caps, which
  // carry no bits, rather than the probe's halCaps.
  EXPECT_EQ(made[0], (DeviceRequest{2, DeviceType::HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, true, 0, 0,
                                    F::A8R8G8B8, true, F::D24S8}));

  adapter.disableHardware = true;
  setup = SetUpWindowedDevice(2, adapter, probe, kAcceptAll, options, create);
  EXPECT_EQ(adapter.currentDeviceTypeIndex, 1u);
  EXPECT_EQ(setup.request.backBufferFormat, F::R5G6B5);

  // The device type is still found, but no depth format passes, so setup fails with E_FAIL.
  probe.depthFormats.clear();
  EXPECT_EQ(SetUpWindowedDevice(2, adapter, probe, kAcceptAll, options, create).result, hr::E_FAIL);

  // Hardware is disabled and software cannot run windowed, so no type qualifies and the current
  // index is reset.
  adapter.deviceTypes[1].canWindowed = false;
  EXPECT_EQ(SetUpWindowedDevice(2, adapter, probe, kAcceptAll, options, create).result, ErrNoHardwareDevice);
  EXPECT_EQ(adapter.currentDeviceTypeIndex, kNoIndex);
}

}  // namespace
}  // namespace gk
