/*
 * Holds the display dialog's logic over references to the framework's monitor records, adapter
 * records and reverse-order flag. Page derives all that one monitor's page shows from that
 * monitor's adapter record, and the setters write straight into those records. SelectMode maps a
 * list position back to a mode through the same Page view, so positions match the list the widget
 * shows. The constructor copies the adapters and the flag; Cancel restores the copy and Ok
 * discards it.
 */
#include "app/DisplayDialogModel.h"

#include <cstdio>

#include "app/ErrorTexts.h"

namespace gk {

namespace {

// Formats into 128 bytes, truncating longer text; formats that use fewer numbers ignore the extra
// arguments.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

DisplayDialogModel::DisplayDialogModel(const std::vector<MonitorRecord>& monitors,
                                       std::vector<AdapterRecord>& adapters, bool& allScreensSame)
    : monitors(monitors),
      adapters(adapters),
      allScreensSame(allScreensSame),
      backup(adapters),
      backupAllScreensSame(allScreensSame) {}

// With tabs, a page exists for every monitor, including one with no adapter.
int DisplayDialogModel::PageCount() const {
  return HasTabs() ? static_cast<int>(monitors.size()) : 1;
}

std::vector<std::string> DisplayDialogModel::TabLabels() const {
  std::vector<std::string> labels;
  if (!HasTabs()) return labels;
  for (std::size_t i = 0; i < monitors.size(); ++i)
    labels.push_back(Format(kMonitorTabFormat, static_cast<int>(i) + 1));
  return labels;
}

// Null for an out-of-range monitor or a monitor whose adapterIndex does not name an adapter.
AdapterRecord* DisplayDialogModel::AdapterOf(int monitor) const {
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return nullptr;
  const int a = monitors[monitor].adapterIndex;
  if (a < 0 || a >= static_cast<int>(adapters.size())) return nullptr;
  return &adapters[a];
}

DisplayPageView DisplayDialogModel::Page(int monitor) const {
  DisplayPageView view;
  const AdapterRecord* adapter = AdapterOf(monitor);
  if (monitor >= 0 && monitor < static_cast<int>(monitors.size()))
    view.adapterName = monitors[monitor].adapterName;
  view.shortTextId = ShortStatusText(adapter);
  if (adapter && adapter->halPresent && adapter->halUsable) {
    view.disableEnabled = true;
    view.disableChecked = adapter->disableHardware;
  }
  // For example, hardware that is usable but disabled, with no usable software device, gives no
  // way to show the saver: the page shows "nothing" but keeps leaveBlack unchanged.
  const bool canShow = adapter && ((adapter->halUsable && !adapter->disableHardware) || adapter->swUsable);
  if (canShow) {
    view.usageEnabled = true;
    view.leaveBlackChecked = adapter->leaveBlack;
  } else {
    view.leaveBlackChecked = true;  // shown so; the stored choice stays as it is
  }
  // The single-monitor dialog has no usage choice: its mode controls stay usable.
  view.modeControlsEnabled = !HasTabs() || !view.leaveBlackChecked;
  if (!adapter) return view;

  view.modes.push_back(ModeItem{kAutomaticModeText, -1});
  view.selectedMode = 0;
  if (adapter->currentDeviceTypeIndex < adapter->deviceTypes.size()) {
    const auto& modes = adapter->deviceTypes[adapter->currentDeviceTypeIndex].modes;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      const DisplayModeEntry& mode = modes[i];
      // Only the two 8-bit-per-channel formats count as 32-bit; all others are shown as 16-bit, so
      // 800 x 600 in X8R8G8B8 reads "800 by 600, 32 bit color".
      const int bits =
          (mode.format == DisplayFormat::A8R8G8B8 || mode.format == DisplayFormat::X8R8G8B8) ? 32 : 16;
      view.modes.push_back(
          ModeItem{Format(kModeTextFormat, static_cast<int>(mode.width), static_cast<int>(mode.height), bits),
                   static_cast<int>(i)});
      // The selectedMode == 0 test keeps the first match when the saved mode is listed more than
      // once; with no match, Automatic stays selected.
      if (mode.width == adapter->savedWidth && mode.height == adapter->savedHeight &&
          static_cast<std::uint32_t>(mode.format) == adapter->savedFormat && view.selectedMode == 0)
        view.selectedMode = static_cast<int>(view.modes.size()) - 1;
    }
  }
  return view;
}

int DisplayDialogModel::HelpTextId(int monitor) const {
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return 2206;
  return DetailedStatusText(monitors[monitor], adapters);
}

std::string DisplayDialogModel::HelpCaption(int monitor) const {
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return {};
  return monitors[monitor].adapterName;
}

void DisplayDialogModel::SetDisableHardware(int monitor, bool disable) {
  if (AdapterRecord* adapter = AdapterOf(monitor)) adapter->disableHardware = disable;
}

void DisplayDialogModel::SetLeaveBlack(int monitor, bool leaveBlack) {
  if (AdapterRecord* adapter = AdapterOf(monitor)) adapter->leaveBlack = leaveBlack;
}

void DisplayDialogModel::SelectMode(int monitor, int item) {
  AdapterRecord* adapter = AdapterOf(monitor);
  if (!adapter) return;
  // The list is rebuilt with the same code the page used, so item indexes the same entries the
  // widget shows.
  const DisplayPageView view = Page(monitor);
  // 0, -1 (nothing active) and any position past the list clear the saved mode, which means
  // Automatic.
  if (item <= 0 || item >= static_cast<int>(view.modes.size())) {
    adapter->savedWidth = adapter->savedHeight = adapter->savedFormat = 0;
    return;
  }
  // The list has more than one item only when currentDeviceTypeIndex is valid, so this index is in
  // range.
  const DisplayModeEntry& mode =
      adapter->deviceTypes[adapter->currentDeviceTypeIndex].modes[view.modes[item].entry];
  adapter->savedWidth = mode.width;
  adapter->savedHeight = mode.height;
  adapter->savedFormat = static_cast<std::uint32_t>(mode.format);
}

void DisplayDialogModel::Ok() {
  // After OK the backup is gone, so a later Cancel restores only the flag.
  backup.clear();
}

void DisplayDialogModel::Cancel() {
  // The records are restored only when the adapter count still matches the backup.
  if (backup.size() == adapters.size()) adapters = backup;
  allScreensSame = backupAllScreensSame;
  backup.clear();
}

}  // namespace gk
