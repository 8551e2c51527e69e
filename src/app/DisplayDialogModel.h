// What the display settings dialog does, apart from its widgets. It edits the framework's adapter records
// and the reverse-order flag in memory; OK keeps the edits (the configuration dialog writes them on its
// own OK), Cancel puts back the values the dialog found when it opened.
//
// With at most one adapter the dialog has a single page for monitor 0, without the monitor-usage group
// and the reverse-order check box; with more it has a tab per monitor, "Monitor 1", "Monitor 2", ...
// (a tab also for a monitor without an adapter).
#pragma once

#include <string>
#include <vector>

#include "app/DisplayRecords.h"

namespace gk {

inline constexpr char kMonitorTabFormat[] = "Monitor %d";
inline constexpr char kAutomaticModeText[] = "Automatic";
inline constexpr char kModeTextFormat[] = "%d by %d, %d bit color";

struct ModeItem {
  std::string text;
  int entry = -1;  // index into the adapter's mode list; -1 for "Automatic"
  bool operator==(const ModeItem&) const = default;
};

// What one monitor's page shows.
struct DisplayPageView {
  std::string adapterName;
  int shortTextId = 0;  // the "Rendering:" text
  bool disableEnabled = false;
  bool disableChecked = false;
  bool usageEnabled = false;  // the monitor-usage group and its two radio buttons
  bool leaveBlackChecked = false;
  bool modeControlsEnabled = false;  // always in the single-monitor dialog, which has no usage choice
  std::vector<ModeItem> modes;
  int selectedMode = -1;  // -1: the list is empty
};

class DisplayDialogModel {
 public:
  // Takes the backup of every adapter record and of allScreensSame.
  DisplayDialogModel(const std::vector<MonitorRecord>& monitors, std::vector<AdapterRecord>& adapters,
                     bool& allScreensSame);

  bool HasTabs() const { return adapters.size() > 1; }
  int PageCount() const;
  std::vector<std::string> TabLabels() const;

  DisplayPageView Page(int monitor) const;
  // "&Help": the detailed status text id and the message box's caption.
  int HelpTextId(int monitor) const;
  std::string HelpCaption(int monitor) const;

  void SetDisableHardware(int monitor, bool disable);
  void SetLeaveBlack(int monitor, bool leaveBlack);
  // item of the page's mode list: 0 automatic, else the entry named by the item.
  void SelectMode(int monitor, int item);
  void SetReverseOrder(bool reverse) { allScreensSame = reverse; }
  bool ReverseOrder() const { return allScreensSame; }

  void Ok();
  void Cancel();

 private:
  AdapterRecord* AdapterOf(int monitor) const;

  const std::vector<MonitorRecord>& monitors;
  std::vector<AdapterRecord>& adapters;
  bool& allScreensSame;
  std::vector<AdapterRecord> backup;
  bool backupAllScreensSame = false;
};

}  // namespace gk
