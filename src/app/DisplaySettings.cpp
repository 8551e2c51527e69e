#include "app/DisplaySettings.h"

#include <algorithm>
#include <optional>

namespace gk {

namespace {

bool ReadFlag(const SettingsKey& key, const char* name, bool current) {
  std::uint32_t value = current ? 1 : 0;
  key.QueryDword(name, value);
  return value != 0;
}

}  // namespace

std::string ScreenKeyName(int monitorIndex) {
  return "Screen " + std::to_string(monitorIndex + 1);
}

void LoadDisplaySettings(const SettingsKey& key, bool& allScreensSame,
                         const std::vector<MonitorRecord>& monitors, std::vector<AdapterRecord>& adapters) {
  allScreensSame = ReadFlag(key, "AllScreensSame", allScreensSame);
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    int a = monitors[m].adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    AdapterRecord& adapter = adapters[a];
    SettingsKey screen = key.CreateSubKey(ScreenKeyName(static_cast<int>(m)));
    AdapterGuid stored{};
    screen.QueryBinary("Adapter ID", stored);
    adapter.leaveBlack = ReadFlag(screen, "Leave Black", adapter.leaveBlack);
    bool absent = std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0; });
    if (!absent && stored != adapter.deviceIdentifier) continue;
    adapter.disableHardware = ReadFlag(screen, "Disable Hardware", adapter.disableHardware);
    screen.QueryDword("Width", adapter.savedWidth);
    screen.QueryDword("Height", adapter.savedHeight);
    screen.QueryDword("Format", adapter.savedFormat);
  }
}

void StoreDisplaySettings(SettingsKey& key, bool allScreensSame, const std::vector<MonitorRecord>& monitors,
                          const std::vector<AdapterRecord>& adapters) {
  std::optional<SettingsWriteBatch> batch;  // one write of the file for all the values
  if (key.Store()) batch.emplace(*key.Store());
  key.SetDword("AllScreensSame", allScreensSame ? 1 : 0);
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    int a = monitors[m].adapterIndex;
    if (a < 0 || a >= static_cast<int>(adapters.size())) continue;
    const AdapterRecord& adapter = adapters[a];
    SettingsKey screen = key.CreateSubKey(ScreenKeyName(static_cast<int>(m)));
    screen.SetDword("Leave Black", adapter.leaveBlack ? 1 : 0);
    screen.SetDword("Disable Hardware", adapter.disableHardware ? 1 : 0);
    screen.SetDword("Width", adapter.savedWidth);
    screen.SetDword("Height", adapter.savedHeight);
    screen.SetDword("Format", adapter.savedFormat);
    screen.SetBinary("Adapter ID", adapter.deviceIdentifier);
  }
}

void StoreSavedMode(SettingsKey& key, const AdapterRecord& adapter) {
  if (adapter.monitorIndex < 0) return;
  std::optional<SettingsWriteBatch> batch;  // one write of the file for all the values
  if (key.Store()) batch.emplace(*key.Store());
  SettingsKey screen = key.CreateSubKey(ScreenKeyName(adapter.monitorIndex));
  screen.SetDword("Width", adapter.savedWidth);
  screen.SetDword("Height", adapter.savedHeight);
  screen.SetDword("Format", adapter.savedFormat);
  screen.SetBinary("Adapter ID", adapter.deviceIdentifier);
}

}  // namespace gk
