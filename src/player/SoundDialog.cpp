/*
 * Builds the sound dialog around the model. Open loads the stored values, the slider and check box
 * are set from them, and RunDialog blocks until a response. Only OK hands the widgets' values to
 * the model's Ok, which writes them.
 */
#include "player/SoundDialog.h"

#include <gtk/gtk.h>

#include "player/DialogToolkit.h"

namespace gk {

namespace {

// Shows the slider's value rounded to the nearest whole percent: 42.6 is shown as "43 %".
gchar* FormatPercent(GtkScale*, gdouble value, gpointer) {
  return g_strdup_printf("%d %%", static_cast<int>(value + 0.5));
}

}  // namespace

bool RunSoundDialog(GtkWindow* owner, SoundDialogModel& model) {
  model.Open();
  GtkWidget* dialog = NewChildDialog(owner, "Sound Settings");

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 18);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);

  // The volume itself, quiet at the left and loud at the right, its value beside it. The stored
  // setting counts the classic vertical slider's position from the top: 100 - volume.
  GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
  gtk_range_set_increments(GTK_RANGE(slider), 1, 10);
  gtk_scale_set_draw_value(GTK_SCALE(slider), TRUE);
  gtk_scale_set_value_pos(GTK_SCALE(slider), GTK_POS_RIGHT);
  gtk_scale_set_digits(GTK_SCALE(slider), 0);
  g_signal_connect(slider, "format-value", G_CALLBACK(FormatPercent), nullptr);
  for (int tick = 0; tick <= 100; tick += 10)
    gtk_scale_add_mark(GTK_SCALE(slider), tick, GTK_POS_BOTTOM, nullptr);
  // The model gives 100 - volume, so subtracting again puts the volume on the slider: a stored 70
  // gives position 30 and the slider at 70.
  gtk_range_set_value(GTK_RANGE(slider), 100 - model.SliderPosition());
  gtk_widget_set_size_request(slider, 240, -1);
  gtk_widget_set_hexpand(slider, TRUE);
  GtkWidget* label = gtk_label_new_with_mnemonic("_Volume:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), slider);
  gtk_label_set_xalign(GTK_LABEL(label), 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_grid_attach(GTK_GRID(grid), label, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), slider, 1, 0, 1, 1);

  GtkWidget* mute = gtk_check_button_new_with_mnemonic("_Mute");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(mute), model.Muted());
  gtk_grid_attach(GTK_GRID(grid), mute, 1, 1, 1, 1);

  GtkWidget* ok = AddActionRow(dialog);
  gtk_widget_show_all(dialog);
  // The OK button from AddActionRow becomes the default once the dialog is shown, while the focus
  // starts on the slider.
  gtk_widget_grab_default(ok);
  gtk_widget_grab_focus(slider);

  // Escape and closing the window return Cancel, so the settings are written only for OK.
  const bool accepted = RunDialog(dialog) == GTK_RESPONSE_OK;
  // The slider's value is rounded and turned back into a position: 69.6 gives 70 and position 30,
  // which Ok stores as volume 70.
  if (accepted)
    model.Ok(100 - static_cast<int>(gtk_range_get_value(GTK_RANGE(slider)) + 0.5),
             gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(mute)));
  // Destroying the dialog and then flushing takes it off the screen before the caller goes on.
  gtk_widget_destroy(dialog);
  FlushDialogEvents();
  return accepted;
}

}  // namespace gk
