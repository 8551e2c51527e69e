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
  std::function<void(GtkWindow* owner)> website;
};

// Runs the dialog; true when it ended with OK. A stop signal (EndDialogsOnStopSignals) ends it as Cancel.
bool RunConfigDialog(const std::string& title, ConfigDialogModel& model, const ConfigDialogActions& actions,
                     std::uint32_t ownerWindow);

// The "Website" button: the maker's site in the user's browser. When no browser can be started, or the
// desktop's opener finds none, a message over owner gives the address to copy instead.
void OpenWebsite(GtkWindow* owner);

// The message with the address, modal over owner (null: on its own), until it is closed.
void ShowAddressToCopy(GtkWindow* owner, const std::string& address);

}  // namespace gk
