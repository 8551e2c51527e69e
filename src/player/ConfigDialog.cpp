#include "player/ConfigDialog.h"

#include <gtk/gtk.h>

#include "player/DialogToolkit.h"

namespace gk {

namespace {

constexpr int kDisplayResponse = 1006;
constexpr int kSoundResponse = 1007;
constexpr int kWebsiteResponse = 1017;

GtkWidget* Centred(GtkWidget* widget) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_halign(widget, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(box), widget, TRUE, FALSE, 0);
  return box;
}

}  // namespace

bool RunConfigDialog(const std::string& title, ConfigDialogModel& model, const ConfigDialogActions& actions,
                     std::uint32_t ownerWindow) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  UseClassicDialogKeys(dialog);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);

  // Left: the three groups.
  GtkWidget* groups = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* positionRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* combo = gtk_combo_box_text_new();
  for (std::string_view name : kPicturePositionNames)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), std::string(name).c_str());
  gtk_box_pack_start(GTK_BOX(positionRow), gtk_label_new("Picture position:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(positionRow), combo, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(groups), Group("Image Settings", positionRow), FALSE, FALSE, 0);
  GtkWidget* displayButton = ResponseButton(dialog, "_Display Settings...", kDisplayResponse);
  gtk_box_pack_start(GTK_BOX(groups), Group("Display Settings", Centred(displayButton)), FALSE, FALSE, 0);
  GtkWidget* soundButton = ResponseButton(dialog, "_Sound Settings...", kSoundResponse);
  gtk_box_pack_start(GTK_BOX(groups), Group("Sound Settings", Centred(soundButton)), FALSE, FALSE, 0);
  gtk_widget_set_hexpand(groups, TRUE);
  gtk_grid_attach(GTK_GRID(grid), groups, 0, 0, 1, 1);

  // Right: OK, Cancel, Website.
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  GtkWidget* ok = ResponseButton(dialog, "OK", GTK_RESPONSE_OK);
  gtk_box_pack_start(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), ResponseButton(dialog, "Cancel", GTK_RESPONSE_CANCEL), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), ResponseButton(dialog, "Website", kWebsiteResponse), FALSE, FALSE, 0);
  gtk_widget_set_valign(buttons, GTK_ALIGN_START);
  gtk_grid_attach(GTK_GRID(grid), buttons, 1, 0, 1, 1);

  // Below: the information text.
  GtkWidget* info = gtk_label_new(kConfigInformationText);
  gtk_label_set_justify(GTK_LABEL(info), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(info), TRUE);
  gtk_grid_attach(GTK_GRID(grid), Group("Information", info), 0, 1, 2, 1);

  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), model.Open());

  gtk_widget_set_can_default(ok, TRUE);
  gtk_widget_show_all(dialog);
  SetForeignOwner(dialog, ownerWindow);
  gtk_widget_grab_default(ok);
  gtk_widget_grab_focus(combo);

  bool accepted = false;
  for (;;) {
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response == kDisplayResponse) {
      if (actions.displaySettings) actions.displaySettings(GTK_WINDOW(dialog));
      continue;
    }
    if (response == kSoundResponse) {
      if (actions.soundSettings) actions.soundSettings(GTK_WINDOW(dialog));
      continue;
    }
    if (response == kWebsiteResponse) {
      if (actions.website) actions.website();
      continue;
    }
    if (response == GTK_RESPONSE_OK) {
      model.Ok(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)));
      accepted = true;
    } else {
      model.Cancel();
    }
    break;
  }
  gtk_widget_destroy(dialog);
  FlushDialogEvents();
  return accepted;
}

}  // namespace gk
