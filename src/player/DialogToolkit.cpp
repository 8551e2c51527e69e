#include "player/DialogToolkit.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace gk {

namespace {

gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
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
  const int response = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "gk-response"));
  gtk_dialog_response(GTK_DIALOG(dialog), response);
}

}  // namespace

bool InitDialogToolkit(std::string* error) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  }
  if (state < 0 && error) {
    const char* display = g_getenv("DISPLAY");
    *error = display && *display ? std::string("cannot open display ") + display : "no display (DISPLAY is not set)";
  }
  return state > 0;
}

void UseClassicDialogKeys(GtkWidget* dialog) { g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKeyPress), nullptr); }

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
  GtkWidget* frame = gtk_frame_new(title);
  GtkWidget* inside = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_set_border_width(GTK_CONTAINER(inside), 8);
  gtk_box_pack_start(GTK_BOX(inside), child, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(frame), inside);
  return frame;
}

GtkWidget* ResponseButton(GtkWidget* dialog, const char* mnemonicLabel, int response) {
  GtkWidget* button = gtk_button_new_with_mnemonic(mnemonicLabel);
  g_object_set_data(G_OBJECT(button), "gk-response", GINT_TO_POINTER(response));
  g_signal_connect(button, "clicked", G_CALLBACK(OnResponseClicked), dialog);
  return button;
}

int RunDialog(GtkWidget* dialog) {
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  return response == GTK_RESPONSE_OK ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
}

void SetForeignOwner(GtkWidget* dialog, std::uint32_t ownerWindow) {
  if (ownerWindow == 0) return;
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  gtk_widget_realize(dialog);
  gdk_x11_display_error_trap_push(display);
  GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerWindow);
  if (owner) {
    gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
    g_object_unref(owner);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
}

void FlushDialogEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace gk
