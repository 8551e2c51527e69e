#include "player/SoundDialog.h"

#include <gtk/gtk.h>

#include "player/DialogToolkit.h"

namespace gk {

bool RunSoundDialog(GtkWindow* owner, SoundDialogModel& model) {
  model.Open();
  GtkWidget* dialog = NewChildDialog(owner, "Sound Settings");

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(row), 10);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);

  // Position 0 at the top is full volume; the slider shows 100 - volume.
  GtkWidget* slider = gtk_scale_new_with_range(GTK_ORIENTATION_VERTICAL, 0, 100, 1);
  gtk_range_set_increments(GTK_RANGE(slider), 1, 10);
  gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
  gtk_scale_set_has_origin(GTK_SCALE(slider), FALSE);  // no bar from the top: the top is loud, not empty
  for (int tick = 0; tick <= 100; tick += 10) {
    gtk_scale_add_mark(GTK_SCALE(slider), tick, GTK_POS_LEFT, nullptr);
    gtk_scale_add_mark(GTK_SCALE(slider), tick, GTK_POS_RIGHT, nullptr);
  }
  gtk_range_set_value(GTK_RANGE(slider), model.SliderPosition());
  gtk_widget_set_size_request(slider, -1, 140);
  GtkWidget* volume = gtk_frame_new("Volume");
  gtk_widget_set_margin_start(slider, 12);
  gtk_widget_set_margin_end(slider, 12);
  gtk_widget_set_margin_top(slider, 6);
  gtk_widget_set_margin_bottom(slider, 6);
  gtk_container_add(GTK_CONTAINER(volume), slider);
  gtk_box_pack_start(GTK_BOX(row), volume, FALSE, FALSE, 0);

  GtkWidget* side = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* ok = ResponseButton(dialog, "OK", GTK_RESPONSE_OK);
  gtk_box_pack_start(GTK_BOX(side), ok, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(side), ResponseButton(dialog, "Cancel", GTK_RESPONSE_CANCEL), FALSE, FALSE, 0);
  GtkWidget* mute = gtk_check_button_new_with_label("Mute");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(mute), model.Muted());
  gtk_box_pack_end(GTK_BOX(side), mute, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), side, FALSE, FALSE, 0);

  gtk_widget_set_can_default(ok, TRUE);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_default(ok);
  gtk_widget_grab_focus(slider);

  const bool accepted = RunDialog(dialog) == GTK_RESPONSE_OK;
  if (accepted)
    model.Ok(static_cast<int>(gtk_range_get_value(GTK_RANGE(slider)) + 0.5),
             gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(mute)));
  gtk_widget_destroy(dialog);
  FlushDialogEvents();
  return accepted;
}

}  // namespace gk
