/*
 * Connects the dialog to the stored settings. Open saves the display settings and reads the cached
 * picture position. Ok stores the chosen position and saves again. Cancel reloads the display
 * settings from the file.
 */
#include "player/ConfigDialogModel.h"

#include "player/Website.h"

namespace gk {

ConfigDialogModel::ConfigDialogModel(SettingsKeyOpener open, ConfigDialogHooks hooks,
                                     PicturePositionCache& cache)
    : open(std::move(open)), hooks(std::move(hooks)), cache(cache) {}

// Example: -1, or any value at or past the list length, gives kDefaultPicturePosition. 2 stays 2.
int ConfigDialogModel::ItemForPosition(std::int32_t position) {
  if (position < 0 || position >= static_cast<std::int32_t>(kPicturePositionNames.size()))
    return kDefaultPicturePosition;
  return position;
}

int ConfigDialogModel::Open() {
  if (hooks.saveSettings) hooks.saveSettings();
  return ItemForPosition(cache.Get(open));
}

void ConfigDialogModel::Ok(int selectedItem) {
  // Clamped again, so a selected item of -1 (nothing chosen) stores the default.
  cache.Set(open, static_cast<PicturePosition>(ItemForPosition(selectedItem)));
  if (hooks.saveSettings) hooks.saveSettings();
}

void ConfigDialogModel::Cancel() {
  if (hooks.loadSettings) hooks.loadSettings();
}

std::string WebsiteAddress() {
  return std::string(kMakerWebsite) + kWebsiteQuery;
}

}  // namespace gk
