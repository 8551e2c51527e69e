// The framework's persisted display choices, under the settings key:
//   "AllScreensSame"                      DWORD, default 0
//   "Screen <n>\" (n = monitor index + 1):
//     "Adapter ID"                        binary, 16 bytes: the adapter the values below belong to
//     "Leave Black", "Disable Hardware"   DWORD, default 0
//     "Width", "Height", "Format"         DWORD, default 0 (automatic mode)
// Values stored for another adapter are ignored, except "Leave Black".
#pragma once

#include <string>
#include <vector>

#include "app/DisplayRecords.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/StoredNames.h"

namespace gk {

// "Screen 1" for monitor 0.
std::string ScreenKeyName(int monitorIndex);

void LoadDisplaySettings(const SettingsKey& key, bool& allScreensSame,
                         const std::vector<MonitorRecord>& monitors, std::vector<AdapterRecord>& adapters);
void StoreDisplaySettings(SettingsKey& key, bool allScreensSame, const std::vector<MonitorRecord>& monitors,
                          const std::vector<AdapterRecord>& adapters);

// After a lower mode worked: "Width", "Height", "Format" and "Adapter ID" of the adapter's monitor.
void StoreSavedMode(SettingsKey& key, const AdapterRecord& adapter);

}  // namespace gk
