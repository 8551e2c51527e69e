// What the configuration dialog does, apart from its widgets: the picture position it shows and keeps,
// and when the display settings are written or read back.
//
//   opening   the current display settings are written at once (a fresh user gets every monitor's
//             defaults in the file); the list shows the cached picture position
//   OK        the chosen picture position and the display settings are stored
//   Cancel    the display settings are read back from the file, undoing the display dialog's edits; the
//             picture position stays as it was
// The sound dialog stores its own values on its own OK; Cancel here does not undo them.
#pragma once

#include <functional>
#include <string>

#include "player/PlayerSettings.h"

namespace gk {

// The information text of the dialog.
inline constexpr char kConfigInformationText[] =
    "This screen saver plays a show made with Glimmerkit Maker.\n"
    "Visit the website to make shows of your own.";

struct ConfigDialogHooks {
  std::function<void()> saveSettings;  // the framework's display settings to the file
  std::function<void()> loadSettings;  // and back from it
};

class ConfigDialogModel {
 public:
  ConfigDialogModel(SettingsKeyOpener open, ConfigDialogHooks hooks,
                    PicturePositionCache& cache = PicturePositionCache::Process());

  // Opening: stores the display settings; returns the list item to select.
  int Open();
  void Ok(int selectedItem);
  void Cancel();

  // The item that shows a stored picture position. A value outside the list (a hand-edited file) shows
  // "Fill", the default.
  static int ItemForPosition(std::int32_t position);

 private:
  SettingsKeyOpener open;
  ConfigDialogHooks hooks;
  PicturePositionCache& cache;
};

// The maker's web site with the query that tells it where the visitor came from.
std::string WebsiteAddress();

}  // namespace gk
