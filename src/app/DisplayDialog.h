// The "Display Settings" dialog: per monitor the adapter's name, what the saver can do there, the
// hardware switch, whether the monitor shows the saver or stays black, and the display mode; with several
// monitors one tab each and the reverse-order switch. Call InitDialogToolkit first.
#pragma once

#include "app/DisplayDialogModel.h"

typedef struct _GtkWindow GtkWindow;

namespace gk {

// Runs the dialog as a modal child of owner; true when it ended with OK (Cancel has put the records back).
bool RunDisplayDialog(GtkWindow* owner, DisplayDialogModel& model);

}  // namespace gk
