// The saver's texts: the title, the error messages by result code and the device status texts of the
// display settings dialog, by their string table ids.
#pragma once

#include <string_view>
#include <vector>

#include "app/DisplayRecords.h"
#include "app/SaverErrors.h"

namespace gk {

constexpr int kTitleTextId = 1000;
constexpr int kGeneralErrorTextId = 2100;

// The string table text with this id; empty for an id the table does not hold.
std::string_view StringTableText(int id);

struct ErrorText {
  int textId = kGeneralErrorTextId;
  std::string_view text;
  bool ownText = false;  // false: the code has no text of its own and got the general one
};

// The message for a result code. Codes without their own text (ErrDeviceResources, 0, anything unknown)
// get text 2100.
ErrorText LookUpErrorText(HResult code);

// Status text id for a monitor in the display settings dialog ("&Help"). adapters is indexed by the
// monitor's adapterIndex.
int DetailedStatusText(const MonitorRecord& monitor, const std::vector<AdapterRecord>& adapters);
// Status text id of the "Rendering:" label; adapter may be null.
int ShortStatusText(const AdapterRecord* adapter);

}  // namespace gk
