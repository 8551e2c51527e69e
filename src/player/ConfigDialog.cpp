/*
 * Builds and runs the GTK configuration dialog on top of ConfigDialogModel and the DialogToolkit
 * helpers. It also holds the fallback message that offers the website address when no browser
 * opens. RunConfigDialog calls model.Open before showing, then loops over gtk_dialog_run so the
 * settings and website buttons run their actions and return to the dialog. It ends in exactly one
 * of model.Ok or model.Cancel. A stop signal counts as Cancel. OpenWebsite passes a callback that
 * may run after the dialog is gone, so the callback keeps only a weak reference to the owner.
 */
#include "player/ConfigDialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "platform/shell/OpenInBrowser.h"
#include "player/DialogToolkit.h"

namespace gk {

namespace {

// Custom response ids are positive, so they never collide with GTK's built-in responses, which are
// negative.
constexpr int kDisplayResponse = 1006;
constexpr int kSoundResponse = 1007;
constexpr int kWebsiteResponse = 1017;
constexpr int kCopyResponse = 1;

// A label for the control on its right; with a mnemonic it gives that control the focus.
GtkWidget* RowLabel(const char* text, GtkWidget* control) {
  // With a control, the underscore in the text marks the access key that focuses that control.
  // Without one, a plain label is used.
  GtkWidget* label = control ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text);
  if (control) gtk_label_set_mnemonic_widget(GTK_LABEL(label), control);
  gtk_label_set_xalign(GTK_LABEL(label), 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), GTK_STYLE_CLASS_DIM_LABEL);
  return label;
}

}  // namespace

void ShowAddressToCopy(GtkWindow* owner, const std::string& address) {
  GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
                                          "No web browser could be opened");
  gtk_window_set_title(GTK_WINDOW(box), "No Web Browser");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(box),
      "To visit the Glimmerkit Maker website, open this address in a web "
      "browser:");
  // The address itself, selectable, so it can be copied by hand too.
  GtkWidget* link = gtk_label_new(address.c_str());
  gtk_label_set_selectable(GTK_LABEL(link), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(link), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(link), PANGO_WRAP_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(link), 50);
  gtk_label_set_xalign(GTK_LABEL(link), 0);
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), link, FALSE,
                     FALSE, 0);
  gtk_dialog_add_button(GTK_DIALOG(box), "_Copy Address", kCopyResponse);
  gtk_dialog_add_button(GTK_DIALOG(box), "_Close", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(box), kCopyResponse);
  gtk_widget_show_all(box);
  // The label would start with its text selected.
  gtk_label_select_region(GTK_LABEL(link), 0, 0);
  // gtk_dialog_run blocks in a nested loop until a response arrives. Copying is skipped once a
  // stop was requested, even when Copy was the response.
  if (gtk_dialog_run(GTK_DIALOG(box)) == kCopyResponse && !StopRequested()) {
    GtkClipboard* clipboard = gtk_widget_get_clipboard(box, GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, address.c_str(), -1);
    // The address stays on the clipboard after the settings close, where a clipboard manager runs.
    gtk_clipboard_store(clipboard);
  }
  gtk_widget_destroy(box);
}

void OpenWebsite(GtkWindow* owner) {
  const std::string address = WebsiteAddress();
  // xdg-open may say only later that it found no browser; by then the dialog may be gone.
  std::shared_ptr<GWeakRef> weakOwner(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weakOwner.get(), owner);
  auto tell = [address, weakOwner](const std::string& reason) {
    std::fprintf(stderr, "glimmerkit: no browser: %s\n", reason.c_str());
    // g_weak_ref_get returns a strong reference or null. The reference is dropped after the modal
    // message closes.
    auto* stillThere = static_cast<GtkWindow*>(g_weak_ref_get(weakOwner.get()));
    ShowAddressToCopy(stillThere, address);
    if (stillThere) g_object_unref(stillThere);
  };
  std::string reason;
  // A failure known at once comes back as false with a reason and is reported here. A later one
  // arrives through tell.
  if (!OpenInBrowser(address, &reason, tell)) tell(reason);
}

bool RunConfigDialog(const std::string& title, ConfigDialogModel& model, const ConfigDialogActions& actions,
                     std::uint32_t ownerWindow) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  UseClassicDialogKeys(dialog);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));

  // The settings, each a labelled control.
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 18);
  gtk_widget_set_margin_bottom(grid, 6);
  GtkWidget* combo = gtk_combo_box_text_new();
  for (std::string_view name : kPicturePositionNames)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), std::string(name).c_str());
  gtk_widget_set_hexpand(combo, TRUE);
  // These buttons emit a response without closing anything. The loop below reopens the dialog
  // after their action.
  GtkWidget* displayButton = ResponseButton(dialog, "_Display Settings...", kDisplayResponse);
  GtkWidget* soundButton = ResponseButton(dialog, "_Sound Settings...", kSoundResponse);
  gtk_grid_attach(GTK_GRID(grid), RowLabel("Picture _position:", combo), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), combo, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), RowLabel("Monitors and display modes:", nullptr), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), displayButton, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), RowLabel("Music volume and mute:", nullptr), 0, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), soundButton, 1, 2, 1, 1);

  // The information text below them.
  GtkWidget* info = gtk_label_new(kConfigInformationText);
  gtk_label_set_justify(GTK_LABEL(info), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(info), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(info), 60);
  gtk_style_context_add_class(gtk_widget_get_style_context(info), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_widget_set_margin_top(info, 12);
  gtk_grid_attach(GTK_GRID(grid), info, 0, 3, 2, 1);
  gtk_box_pack_start(GTK_BOX(content), grid, TRUE, TRUE, 0);

  // Website sits on the left, Cancel and OK on the right. The returned OK button becomes the
  // default.
  GtkWidget* ok = AddActionRow(dialog, ResponseButton(dialog, "_Website", kWebsiteResponse));

  // Open writes the display settings first, then gives the item for the cached position.
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), model.Open());

  gtk_widget_show_all(dialog);
  // Runs after show_all because SetForeignOwner needs the realized X window. An ownerWindow of 0
  // leaves the dialog unowned.
  SetForeignOwner(dialog, ownerWindow);
  // Enter then triggers OK through the key handler installed by UseClassicDialogKeys.
  gtk_widget_grab_default(ok);
  gtk_widget_grab_focus(combo);

  bool accepted = false;
  for (;;) {
    // A stop requested before this round skips running the dialog again. The check after the run
    // catches a stop that arrived while it ran, including one inside a child dialog.
    const int response = StopRequested() ? GTK_RESPONSE_CANCEL : gtk_dialog_run(GTK_DIALOG(dialog));
    if (StopRequested()) {
      model.Cancel();
      break;
    }
    if (response == kDisplayResponse) {
      // Actions open their dialogs as modal children of this one, then the loop runs this dialog
      // again.
      if (actions.displaySettings) actions.displaySettings(GTK_WINDOW(dialog));
      continue;
    }
    if (response == kSoundResponse) {
      if (actions.soundSettings) actions.soundSettings(GTK_WINDOW(dialog));
      continue;
    }
    if (response == kWebsiteResponse) {
      if (actions.website) actions.website(GTK_WINDOW(dialog));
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
  // Handles pending events so the destroyed window is gone from the screen before returning.
  FlushDialogEvents();
  return accepted;
}

}  // namespace gk
