/*
 * Reads and writes the per-monitor display choices under the settings key, one "Screen n" subkey
 * for each monitor whose adapterIndex falls inside the adapter list. Loading updates the adapter
 * records in place and passes each field's current value in as its default. Storing writes every
 * monitor's values, or through StoreSavedMode the mode of a single monitor. Both store paths open
 * a write batch on the key's store before writing, so all their values land in one write of the
 * file.
 */
#include "app/DisplaySettings.h"

#include <algorithm>
#include <optional>

namespace gk {

namespace {

constexpr char kAllScreensSame[] = "AllScreensSame";
constexpr char kAdapterId[] = "Adapter ID";
constexpr char kLeaveBlack[] = "Leave Black";
constexpr char kDisableHardware[] = "Disable Hardware";
constexpr char kWidth[] = "Width";
constexpr char kHeight[] = "Height";
constexpr char kFormat[] = "Format";

// current seeds value, so it is what comes back unless QueryDword replaces it; any nonzero stored
// DWORD reads as true.
bool ReadFlag(const SettingsKey& key, const char* name, bool current) {
  std::uint32_t value = current ? 1 : 0;
  key.QueryDword(name, value);
  return value != 0;
}

// The mode of the adapter on its screen's key, with the adapter it belongs to.
void StoreMode(SettingsKey& screen, const AdapterRecord& adapter) {
  screen.SetDword(kWidth, adapter.savedWidth);
  screen.SetDword(kHeight, adapter.savedHeight);
  screen.SetDword(kFormat, adapter.savedFormat);
  // Writing the ID next to the mode ties the mode to this adapter; on load, a mode stored under a
  // different nonzero ID is skipped.
  screen.SetBinary(kAdapterId, adapter.deviceIdentifier);
}

}  // namespace

std::string ScreenKeyName(int monitorIndex) {
  return "Screen " + std::to_string(monitorIndex + 1);
}

void LoadDisplaySettings(const SettingsKey& key, bool& allScreensSame,
                         const std::vector<MonitorRecord>& monitors, std::vector<AdapterRecord>& adapters) {
  allScreensSame = ReadFlag(key, kAllScreensSame, allScreensSame);
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    int a = monitors[m].adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    AdapterRecord& adapter = adapters[a];
    SettingsKey screen = key.CreateSubKey(ScreenKeyName(static_cast<int>(m)));
    AdapterGuid stored{};
    screen.QueryBinary(kAdapterId, stored);
    // Read before the adapter check, so "Leave Black" applies even when the stored ID belongs to
    // another adapter.
    adapter.leaveBlack = ReadFlag(screen, kLeaveBlack, adapter.leaveBlack);
    // stored starts all zero, so an ID that QueryBinary does not fill reads as absent, and the
    // values below are then accepted for any adapter.
    bool absent = std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0; });
    if (!absent && stored != adapter.deviceIdentifier) continue;
    adapter.disableHardware = ReadFlag(screen, kDisableHardware, adapter.disableHardware);
    screen.QueryDword(kWidth, adapter.savedWidth);
    screen.QueryDword(kHeight, adapter.savedHeight);
    screen.QueryDword(kFormat, adapter.savedFormat);
  }
}

void StoreDisplaySettings(SettingsKey& key, bool allScreensSame, const std::vector<MonitorRecord>& monitors,
                          const std::vector<AdapterRecord>& adapters) {
  // The batch lives until the function returns and so covers every write below; without a store
  // behind the key the writes go unbatched.
  std::optional<SettingsWriteBatch> batch;  // one write of the file for all the values
  if (key.Store()) batch.emplace(*key.Store());
  key.SetDword(kAllScreensSame, allScreensSame ? 1 : 0);
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    int a = monitors[m].adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    const AdapterRecord& adapter = adapters[a];
    SettingsKey screen = key.CreateSubKey(ScreenKeyName(static_cast<int>(m)));
    screen.SetDword(kLeaveBlack, adapter.leaveBlack ? 1 : 0);
    screen.SetDword(kDisableHardware, adapter.disableHardware ? 1 : 0);
    StoreMode(screen, adapter);
  }
}

void StoreSavedMode(SettingsKey& key, const AdapterRecord& adapter) {
  // An adapter without a monitor has no "Screen n" key to write to.
  if (adapter.monitorIndex < 0) return;
  std::optional<SettingsWriteBatch> batch;  // one write of the file for all the values
  if (key.Store()) batch.emplace(*key.Store());
  SettingsKey screen = key.CreateSubKey(ScreenKeyName(adapter.monitorIndex));
  StoreMode(screen, adapter);
}

}  // namespace gk
