// The few pieces the GTK dialogs share. GTK is started only by the programs' dialog runs, never by
// headless work: nothing here runs until InitDialogToolkit succeeds.
#pragma once

#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace gk {

// Starts GTK on the default display. False, with the reason, when there is no display to use.
bool InitDialogToolkit(std::string* error);

// Makes a dialog keep the classic keys: Enter presses the default button unless the focus is on
// another push button (in GTK the focus on a list box or a check box would take it), Escape cancels.
void UseClassicDialogKeys(GtkWidget* dialog);

// A dialog over owner, modal, centred on it, of a fixed size, with the classic keys.
GtkWidget* NewChildDialog(GtkWindow* owner, const char* title);

// A framed group with its title and some room around child.
GtkWidget* Group(const char* title, GtkWidget* child);

// A push button for a column of dialog buttons that ends the dialog with response.
GtkWidget* ResponseButton(GtkWidget* dialog, const char* mnemonicLabel, int response);

// Runs the dialog modally until a response; Escape and closing the window count as Cancel (-6).
int RunDialog(GtkWidget* dialog);

// Makes the dialog stay above a window of another program (an X11 window id; 0: none).
void SetForeignOwner(GtkWidget* dialog, std::uint32_t ownerWindow);

// Pumps GTK's events until none are waiting (a closed dialog leaves the screen at once).
void FlushDialogEvents();

}  // namespace gk
