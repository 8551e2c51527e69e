// The few pieces the GTK dialogs share. GTK is started only by the programs' dialog runs, never by
// headless work: nothing here runs until InitDialogToolkit succeeds.
//
// The dialogs follow the GNOME desktop's conventions: sections under bold headings (no frames), every
// control with a label and a mnemonic, and the actions in a row at the bottom, Cancel before the
// default action, a secondary action (such as "Website") at the far left.
#pragma once

#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace gk {

// Starts GTK on the default display. False, with the reason, when there is no display to use.
bool InitDialogToolkit(std::string* error);

// From now on SIGTERM, SIGINT and SIGHUP end the settings run: every open dialog closes as Cancel does
// and StopRequested() is true. Call it before anything else handles these signals (SDL leaves signals
// that already have a handler alone); the signals are dispatched by the dialogs' main loop.
void EndDialogsOnStopSignals();
bool StopRequested();

// Makes a dialog keep the classic keys: Enter presses the default button unless the focus is on
// another push button (in GTK the focus on a list box or a check box would take it), Escape cancels.
void UseClassicDialogKeys(GtkWidget* dialog);

// A dialog over owner, modal, centred on it, of a fixed size, with the classic keys.
GtkWidget* NewChildDialog(GtkWindow* owner, const char* title);

// A section: its title in bold and child indented below it.
GtkWidget* Group(const char* title, GtkWidget* child);

// A push button that ends the dialog with response.
GtkWidget* ResponseButton(GtkWidget* dialog, const char* mnemonicLabel, int response);

// Adds the row of actions at the bottom of the dialog's content: secondary (may be null) at the left,
// "_Cancel" and "_OK" at the right, OK the default. Returns the OK button.
GtkWidget* AddActionRow(GtkWidget* dialog, GtkWidget* secondary = nullptr);

// Runs the dialog modally until a response; Escape and closing the window count as Cancel (-6).
int RunDialog(GtkWidget* dialog);

// Makes the dialog stay above a window of another program (an X11 window id; 0: none).
void SetForeignOwner(GtkWidget* dialog, std::uint32_t ownerWindow);

// Pumps GTK's events until none are waiting (a closed dialog leaves the screen at once).
void FlushDialogEvents();

}  // namespace gk
