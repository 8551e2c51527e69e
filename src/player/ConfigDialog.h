// The configuration dialog: picture position, the buttons that open the display and sound dialogs as
// its modal children, the information text and the "Website" button. Call InitDialogToolkit first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "player/ConfigDialogModel.h"

typedef struct _GtkWindow GtkWindow;

namespace gk {

struct ConfigDialogActions {
  std::function<void(GtkWindow* owner)> displaySettings;
  std::function<void(GtkWindow* owner)> soundSettings;
  std::function<void()> website;
};

// Runs the dialog; true when it ended with OK.
bool RunConfigDialog(const std::string& title, ConfigDialogModel& model, const ConfigDialogActions& actions,
                     std::uint32_t ownerWindow);

}  // namespace gk
