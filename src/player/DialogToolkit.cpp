/*
 * Holds the GTK helpers shared by the player's dialogs: one-time toolkit setup, and stop signals
 * that cancel every visible dialog. It also makes Enter press the default button and builds
 * response buttons and layout pieces. On X11 it can make a dialog transient for a foreign window.
 * Two file-level flags are shared: toolkitReady, set by InitDialogToolkit, and stopRequested, set
 * by the signal source and read through StopRequested by every dialog loop. The signal sources are
 * GLib main-loop sources, so a signal takes effect only while a loop such as gtk_dialog_run
 * iterates.
 */
#include "player/DialogToolkit.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

namespace gk {

namespace {

bool toolkitReady = false;
bool stopRequested = false;

// Enter with Ctrl or Alt held, or with a plain push button focused, is left to GTK. Toggle buttons
// and check boxes do not keep Enter, so it reaches the default button. Returning TRUE stops
// further handling of the key.
gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
      event->keyval != GDK_KEY_ISO_Enter)
    return FALSE;
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
  // A push button with the focus is pressed by Enter itself.
  if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
  GtkWidget* defaultButton = gtk_window_get_default_widget(GTK_WINDOW(widget));
  if (!defaultButton || !gtk_widget_is_sensitive(defaultButton)) return FALSE;
  return gtk_widget_activate(defaultButton) ? TRUE : FALSE;
}

void OnResponseClicked(GtkButton* button, gpointer dialog) {
  // Reads the response stored by ResponseButton. The dialog pointer comes from the signal
  // connection.
  const int response = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "gk-response"));
  gtk_dialog_response(GTK_DIALOG(dialog), response);
}

// Runs from the main loop, not in signal context, so GTK calls are allowed here. Before the
// toolkit is ready, only the flag is set. Returning CONTINUE keeps the source, so later signals
// are handled too.
gboolean OnStopSignal(gpointer) {
  stopRequested = true;
  if (!toolkitReady) return G_SOURCE_CONTINUE;
  // Every dialog that runs ends as Cancel; the innermost first, as their loops unwind.
  GList* windows = gtk_window_list_toplevels();
  // The list holds no references of its own, so only the list itself is freed. Hidden windows and
  // non-dialogs are skipped.
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool InitDialogToolkit(std::string* error) {
  // gtk_init_check runs at most once. A failure is remembered, and each later call returns false
  // and fills error again.
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    toolkitReady = state > 0;
  }
  if (state < 0 && error) {
    // The message names the DISPLAY value when one is set and not empty.
    const char* display = g_getenv("DISPLAY");
    *error = display && *display ? std::string("cannot open display ") + display
                                 : "no display (DISPLAY is not set)";
  }
  return state > 0;
}

void EndDialogsOnStopSignals() {
  static bool installed = false;
  // Repeated calls would add duplicate sources for the same signals.
  if (installed) return;
  installed = true;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnStopSignal, nullptr);
}

bool StopRequested() {
  return stopRequested;
}

void UseClassicDialogKeys(GtkWidget* dialog) {
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
}

// The dialog is modal and centred over owner. Enter behaves as in the other dialogs.
GtkWidget* NewChildDialog(GtkWindow* owner, const char* title) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  UseClassicDialogKeys(dialog);
  return dialog;
}

GtkWidget* Group(const char* title, GtkWidget* child) {
  GtkWidget* section = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget* heading = gtk_label_new(nullptr);
  // The title is escaped, so markup characters in it show literally.
  gchar* markup = g_markup_printf_escaped("<b>%s</b>", title);
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  gtk_box_pack_start(GTK_BOX(section), heading, FALSE, FALSE, 0);
  gtk_widget_set_margin_start(child, 12);
  gtk_box_pack_start(GTK_BOX(section), child, TRUE, TRUE, 0);
  return section;
}

GtkWidget* ResponseButton(GtkWidget* dialog, const char* mnemonicLabel, int response) {
  GtkWidget* button = gtk_button_new_with_mnemonic(mnemonicLabel);
  // The response rides on the button as object data. The button is not added through
  // gtk_dialog_add_button, so it can be placed anywhere.
  g_object_set_data(G_OBJECT(button), "gk-response", GINT_TO_POINTER(response));
  g_signal_connect(button, "clicked", G_CALLBACK(OnResponseClicked), dialog);
  return button;
}

GtkWidget* AddActionRow(GtkWidget* dialog, GtkWidget* secondary) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  gtk_widget_set_margin_top(row, 0);
  GtkWidget* cancel = ResponseButton(dialog, "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* ok = ResponseButton(dialog, "_OK", GTK_RESPONSE_OK);
  GtkSizeGroup* sizes = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
  gtk_size_group_add_widget(sizes, ok);
  gtk_size_group_add_widget(sizes, cancel);
  // The size group is kept alive by its widgets, so the local reference can go. OK and Cancel get
  // equal widths.
  g_object_unref(sizes);
  if (secondary) gtk_box_pack_start(GTK_BOX(row), secondary, FALSE, FALSE, 0);
  // pack_end places OK first, so it is the rightmost button, with Cancel just to its left.
  gtk_box_pack_end(GTK_BOX(row), ok, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(row), cancel, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, FALSE, FALSE, 0);
  // Needed for gtk_widget_grab_default to make OK the default.
  gtk_widget_set_can_default(ok, TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(ok), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  return ok;
}

int RunDialog(GtkWidget* dialog) {
  // A stop seen before or during the run, or any response other than OK, gives Cancel.
  if (StopRequested()) return GTK_RESPONSE_CANCEL;
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  return response == GTK_RESPONSE_OK && !StopRequested() ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
}

void SetForeignOwner(GtkWidget* dialog, std::uint32_t ownerWindow) {
  if (ownerWindow == 0) return;
  GdkDisplay* display = gtk_widget_get_display(dialog);
  // Only an X11 display has foreign window ids. On any other display, and with an id of 0, the
  // dialog is left unowned.
  if (!GDK_IS_X11_DISPLAY(display)) return;
  gtk_widget_realize(dialog);
  // The foreign window may no longer exist, so X errors from wrapping it are trapped and ignored
  // instead of going to the default handler.
  gdk_x11_display_error_trap_push(display);
  GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerWindow);
  if (owner) {
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
    g_object_unref(owner);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

// Non-blocking iterations continue until the event queue is empty.
void FlushDialogEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace gk
