/*
 * Tests that per-adapter display settings written with StoreDisplaySettings or StoreSavedMode land
 * under kRegistryPath in one "Screen N" key per monitor with an adapter, and that
 * LoadDisplaySettings reads them back into adapter records. The fixture links monitors and
 * adapters both ways, and each adapter has its own identifier. Each test first writes values,
 * either through the store functions or by hand through a SettingsKey, then checks the tree or
 * loads them into fresh records.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/DisplaySettings.h"
#include "platform/settings/SettingsTestSupport.h"

namespace gk {
namespace {

namespace fs = std::filesystem;

class DisplaySettingsTest : public test::SettingsFolderTest {
 protected:
  // Monitor 0 keeps a default record, so it shows whichever adapter the defaults name, and the
  // tests count on it getting no key.
  void SetUp() override {
    SettingsFolderTest::SetUp();
    // The store is kept in the fixture so that tests can read its tree and path after writing.
    store = std::make_unique<SettingsStore>(file);
    // Monitor 0 is not on the desktop; monitors 1 and 2 show adapters 0 and 1.
    monitors.resize(3);
    monitors[1].adapterIndex = 0;
    monitors[2].adapterIndex = 1;
    adapters.resize(2);
    adapters[0].monitorIndex = 1;
    adapters[0].deviceIdentifier.fill(0xA0);
    adapters[1].monitorIndex = 2;
    adapters[1].deviceIdentifier.fill(0xB1);
  }
  // Each call makes a new key on the fixture's store, so a test can write and then load through
  // separate keys.
  SettingsKey Key() { return SettingsKey::Create(*store, kRegistryPath); }

  std::unique_ptr<SettingsStore> store;
  std::vector<MonitorRecord> monitors;
  std::vector<AdapterRecord> adapters;
};

TEST_F(DisplaySettingsTest, FreshUserKeepsTheDefaults) {
  bool same = false;
  LoadDisplaySettings(Key(), same, monitors, adapters);
  EXPECT_FALSE(same);
  EXPECT_FALSE(adapters[0].leaveBlack || adapters[0].disableHardware);
  EXPECT_EQ(adapters[0].savedWidth, 0u);
}

TEST_F(DisplaySettingsTest, StoreThenLoadRoundTripsUnderScreenKeysInMonitorOrder) {
  adapters[0].leaveBlack = true;
  adapters[1].disableHardware = true;
  adapters[1].savedWidth = 1280;
  adapters[1].savedHeight = 1024;
  adapters[1].savedFormat = 22;
  SettingsKey key = Key();
  StoreDisplaySettings(key, true, monitors, adapters);

  // Monitor index 2 is "Screen 3"; the monitor without an adapter gets no key.
  const SettingsTree& tree = store->Tree();
  std::string base = kRegistryPath;
  EXPECT_EQ(tree.FindValue(base + "Screen 3", "Width")->AsDword(), 1280u);
  EXPECT_EQ(tree.FindValue(base + "Screen 2", "Leave Black")->AsDword(), 1u);
  EXPECT_EQ(tree.FindKey(base + "Screen 1"), nullptr);
  EXPECT_EQ(tree.FindValue(base + "Screen 3", "Adapter ID")->type, SettingsValueType::Binary);

  std::vector<AdapterRecord> fresh(2);
  fresh[0].deviceIdentifier = adapters[0].deviceIdentifier;
  fresh[1].deviceIdentifier = adapters[1].deviceIdentifier;
  bool same = false;
  // A second store on the same path gives the load its own view of what was written.
  SettingsStore reader(store->Path());
  LoadDisplaySettings(SettingsKey::Create(reader, kRegistryPath), same, monitors, fresh);
  // The flag read back is the one passed to StoreDisplaySettings above.
  EXPECT_TRUE(same);
  EXPECT_TRUE(fresh[0].leaveBlack);
  EXPECT_TRUE(fresh[1].disableHardware);
  EXPECT_EQ(fresh[1].savedWidth, 1280u);
  EXPECT_EQ(fresh[1].savedHeight, 1024u);
  EXPECT_EQ(fresh[1].savedFormat, 22u);
}

TEST_F(DisplaySettingsTest, ValuesOfAnotherAdapterAreIgnoredExceptLeaveBlack) {
  adapters[1].leaveBlack = true;
  adapters[1].disableHardware = true;
  adapters[1].savedWidth = 800;
  SettingsKey key = Key();
  StoreDisplaySettings(key, false, monitors, adapters);

  std::vector<AdapterRecord> otherCard(2);
  // The stored identifier is 0xB1 bytes, so this card does not match, and only Leave Black is
  // taken.
  otherCard[1].deviceIdentifier.fill(0xCC);
  bool same = false;
  LoadDisplaySettings(Key(), same, monitors, otherCard);
  EXPECT_TRUE(otherCard[1].leaveBlack);
  EXPECT_FALSE(otherCard[1].disableHardware);
  EXPECT_EQ(otherCard[1].savedWidth, 0u);
}

TEST_F(DisplaySettingsTest, ValuesWithoutAnAdapterIdApply) {
  // Screen 2 is monitor 1, which shows adapter 0; no Adapter ID value is written here.
  SettingsKey screen = Key().CreateSubKey("Screen 2");
  screen.SetDword("Width", 1024);
  screen.SetDword("Disable Hardware", 1);
  bool same = false;
  LoadDisplaySettings(Key(), same, monitors, adapters);
  EXPECT_EQ(adapters[0].savedWidth, 1024u);
  EXPECT_TRUE(adapters[0].disableHardware);
}

TEST_F(DisplaySettingsTest, FallbackModeIsStoredUnderTheAdaptersMonitor) {
  adapters[1].savedWidth = 800;
  adapters[1].savedHeight = 600;
  adapters[1].savedFormat = 23;
  SettingsKey key = Key();
  // Only the adapter is passed: its monitorIndex of 2 picks "Screen 3".
  StoreSavedMode(key, adapters[1]);
  SettingsStore reader(store->Path());
  ASSERT_EQ(reader.Load().status, SettingsLoadStatus::Loaded);
  std::string screen = std::string(kRegistryPath) + "Screen 3";
  EXPECT_EQ(reader.Tree().FindValue(screen, "Width")->AsDword(), 800u);
  EXPECT_EQ(reader.Tree().FindValue(screen, "Height")->AsDword(), 600u);
  EXPECT_EQ(reader.Tree().FindValue(screen, "Format")->AsDword(), 23u);
  EXPECT_EQ(
      reader.Tree().FindValue(screen, "Adapter ID")->data,
      std::vector<std::uint8_t>(adapters[1].deviceIdentifier.begin(), adapters[1].deviceIdentifier.end()));
  // StoreSavedMode writes the mode and identifier but not the Leave Black flag.
  EXPECT_EQ(reader.Tree().FindValue(screen, "Leave Black"), nullptr);
}

}  // namespace
}  // namespace gk
