// The "Sound Settings" dialog: the music volume on a slider that shows its value in percent, and
// "Mute". Its OK writes the values at once. Call InitDialogToolkit first.
#pragma once

#include "player/SoundDialogModel.h"

typedef struct _GtkWindow GtkWindow;

namespace gk {

// Runs the dialog as a modal child of owner; true when it ended with OK.
bool RunSoundDialog(GtkWindow* owner, SoundDialogModel& model);

}  // namespace gk
