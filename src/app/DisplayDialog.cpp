/*
 * Builds and runs the GTK display settings dialog over a DisplayDialogModel. RunDisplayDialog
 * makes one Page per monitor, or a single page when the model has no tabs. BuildPage creates a
 * page's widgets and connects their signals with the Page as user data, and Refresh copies the
 * model's DisplayPageView into those widgets. Handlers push each change into the model and refresh
 * what depends on it, while the refreshing flag stops signals fired by Refresh itself from writing
 * back. When the dialog closes, OK or Cancel goes to the model before the widgets are destroyed.
 */
#include "app/DisplayDialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ErrorTexts.h"
#include "player/DialogToolkit.h"

namespace gk {

namespace {

constexpr char kModeNote[] =
    "Note: The Automatic display mode finds a mode that works well with your current screen saver settings "
    "and video adapter.";

// Widgets and state of one monitor's page; its address is the user data of the page's signal
// handlers, so it must outlive them.
struct Page {
  DisplayDialogModel* model = nullptr;
  GtkWidget* dialog = nullptr;
  // The monitor index passed to every model call made from this page.
  int monitor = 0;
  // Set while Refresh writes into the widgets, so the toggled and changed signals that this raises
  // return early instead of changing the model.
  bool refreshing = false;
  GtkWidget* name = nullptr;
  GtkWidget* rendering = nullptr;
  GtkWidget* disable = nullptr;
  GtkWidget* usage = nullptr;  // null in the single-monitor dialog
  // showSaver and leaveBlack are also null in the single-monitor dialog; only Refresh and OnUsage
  // touch them, and both do so only when usage is set.
  GtkWidget* showSaver = nullptr;
  GtkWidget* leaveBlack = nullptr;
  GtkWidget* modeGroup = nullptr;
  GtkWidget* modeLabel = nullptr;
  GtkWidget* modes = nullptr;
  GtkWidget* note = nullptr;
};

// Labels are aligned to the top left; wrapped ones are capped at 60 characters so long texts wrap
// instead of widening the dialog.
GtkWidget* Label(const char* text, bool wrap = false) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  if (wrap) {
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  }
  return label;
}

// The four widgets are created on every page, so none of them is null here.
void SetModeControlsEnabled(Page& page, bool enabled) {
  for (GtkWidget* w : {page.modes, page.modeLabel, page.modeGroup, page.note})
    gtk_widget_set_sensitive(w, enabled);
}

void Refresh(Page& page) {
  page.refreshing = true;
  const DisplayPageView view = page.model->Page(page.monitor);
  gtk_label_set_text(GTK_LABEL(page.name), view.adapterName.c_str());
  gtk_label_set_text(GTK_LABEL(page.rendering), std::string(StringTableText(view.shortTextId)).c_str());
  gtk_widget_set_sensitive(page.disable, view.disableEnabled);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(page.disable), view.disableChecked);
  if (page.usage) {
    // The two radio buttons share a group, so activating one deactivates the other.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(view.leaveBlackChecked ? page.leaveBlack : page.showSaver),
                                 TRUE);
    for (GtkWidget* w : {page.usage, page.showSaver, page.leaveBlack})
      gtk_widget_set_sensitive(w, view.usageEnabled);
  }
  SetModeControlsEnabled(page, view.modeControlsEnabled);
  // The combo is rebuilt on each refresh; its changed signals reach OnMode, which ignores them
  // while refreshing.
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(page.modes));
  for (const ModeItem& item : view.modes)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(page.modes), item.text.c_str());
  // Index 0 is Automatic when the monitor has an adapter; -1 leaves nothing active in an empty
  // list.
  gtk_combo_box_set_active(GTK_COMBO_BOX(page.modes), view.selectedMode);
  page.refreshing = false;
}

void OnHelp(GtkButton*, gpointer data) {
  Page& page = *static_cast<Page*>(data);
  const std::string text(StringTableText(page.model->HelpTextId(page.monitor)));
  // The text goes through "%s", so any percent signs in it are shown as they are.
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(page.dialog), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), page.model->HelpCaption(page.monitor).c_str());
  // Blocks until the box is closed, then destroys it.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void OnDisable(GtkToggleButton* button, gpointer data) {
  Page& page = *static_cast<Page*>(data);
  if (page.refreshing) return;
  // The hardware switch changes which devices are usable, so the whole page is refreshed. For
  // example, disabling hardware on an adapter without a usable software device makes the page show
  // "nothing" and greys out the usage group.
  page.model->SetDisableHardware(page.monitor, gtk_toggle_button_get_active(button));
  Refresh(page);
}

// Only leaveBlack is connected, but because the radios are grouped it toggles whenever either
// button is picked, so its state alone gives the choice. Only the mode controls depend on it, so
// no full refresh is needed.
void OnUsage(GtkToggleButton*, gpointer data) {
  Page& page = *static_cast<Page*>(data);
  if (page.refreshing) return;
  const bool black = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(page.leaveBlack));
  page.model->SetLeaveBlack(page.monitor, black);
  SetModeControlsEnabled(page, !black);
}

void OnMode(GtkComboBox* combo, gpointer data) {
  Page& page = *static_cast<Page*>(data);
  if (page.refreshing) return;
  // The combo index is the model's item: 0 is Automatic and later ones are modes.
  page.model->SelectMode(page.monitor, gtk_combo_box_get_active(combo));
}

void OnReverse(GtkToggleButton* button, gpointer data) {
  // Here the user data is the model itself, not a Page.
  static_cast<DisplayDialogModel*>(data)->SetReverseOrder(gtk_toggle_button_get_active(button));
}

GtkWidget* BuildPage(Page& page, bool several) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  // A tab gets its own border; the single page relies on the 18-pixel border of the outer column.
  gtk_container_set_border_width(GTK_CONTAINER(column), several ? 12 : 0);

  // Video adapter.
  GtkWidget* adapter = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(adapter), 6);
  gtk_grid_set_column_spacing(GTK_GRID(adapter), 10);
  page.name = Label("");
  page.rendering = Label("", true);
  gtk_widget_set_hexpand(page.rendering, TRUE);
  GtkWidget* help = gtk_button_new_with_mnemonic("_Help");
  gtk_widget_set_valign(help, GTK_ALIGN_START);
  g_signal_connect(help, "clicked", G_CALLBACK(OnHelp), &page);
  page.disable = gtk_check_button_new_with_mnemonic(several ? "_Disable hardware 3D rendering on this monitor"
                                                            : "_Disable hardware 3D rendering");
  g_signal_connect(page.disable, "toggled", G_CALLBACK(OnDisable), &page);
  // Layout: row 0 is the name spanning two columns, row 1 the rendering text with Help at its
  // right, row 2 the hardware switch across all three columns.
  gtk_grid_attach(GTK_GRID(adapter), Label("Name:"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(adapter), page.name, 1, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(adapter), Label("Rendering:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(adapter), page.rendering, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(adapter), help, 2, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(adapter), page.disable, 0, 2, 3, 1);
  gtk_box_pack_start(GTK_BOX(column), Group(several ? "Video adapter" : "Video Adapter", adapter), FALSE,
                     FALSE, 0);

  // Monitor usage.
  if (several) {
    GtkWidget* usage = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    page.showSaver = gtk_radio_button_new_with_mnemonic(nullptr, "Display _screen saver on this monitor");
    page.leaveBlack = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(page.showSaver),
                                                                     "Display _nothing on this monitor");
    gtk_box_pack_start(GTK_BOX(usage), page.showSaver, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(usage), page.leaveBlack, FALSE, FALSE, 0);
    // Connected after both buttons exist; see OnUsage for why one signal suffices.
    g_signal_connect(page.leaveBlack, "toggled", G_CALLBACK(OnUsage), &page);
    page.usage = Group("Monitor usage", usage);
    gtk_box_pack_start(GTK_BOX(column), page.usage, FALSE, FALSE, 0);
  }

  // Display mode.
  GtkWidget* mode = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(mode), 6);
  gtk_grid_set_column_spacing(GTK_GRID(mode), 10);
  page.modes = gtk_combo_box_text_new();
  gtk_widget_set_hexpand(page.modes, TRUE);
  page.modeLabel = gtk_label_new_with_mnemonic("Display _mode for this video adapter:");
  gtk_label_set_mnemonic_widget(GTK_LABEL(page.modeLabel), page.modes);
  gtk_label_set_xalign(GTK_LABEL(page.modeLabel), 0);
  g_signal_connect(page.modes, "changed", G_CALLBACK(OnMode), &page);
  page.note = Label(kModeNote, true);
  gtk_grid_attach(GTK_GRID(mode), page.modeLabel, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mode), page.modes, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mode), page.note, 0, 1, 2, 1);
  page.modeGroup = Group(several ? "Display mode" : "Display Mode", mode);
  gtk_box_pack_start(GTK_BOX(column), page.modeGroup, FALSE, FALSE, 0);

  // The handlers are connected above, and this first fill runs under the refreshing guard.
  Refresh(page);
  return column;
}

}  // namespace

bool RunDisplayDialog(GtkWindow* owner, DisplayDialogModel& model) {
  GtkWidget* dialog = NewChildDialog(owner, "Display Settings");

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(column), 18);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), column, TRUE, TRUE, 0);

  // Tabs appear only when there is more than one adapter.
  const bool several = model.HasTabs();
  // Pages are held through unique_ptr so their addresses, given to the signals, do not move when
  // the vector grows.
  std::vector<std::unique_ptr<Page>> pages;
  GtkWidget* notebook = nullptr;
  if (several) {
    notebook = gtk_notebook_new();
    // With tabs, the number of labels equals PageCount (one per monitor), so labels[i] is in
    // range.
    const std::vector<std::string> labels = model.TabLabels();
    for (int i = 0; i < model.PageCount(); ++i) {
      pages.push_back(std::make_unique<Page>(Page{&model, dialog, i}));
      gtk_notebook_append_page(GTK_NOTEBOOK(notebook), BuildPage(*pages.back(), true),
                               gtk_label_new(labels[i].c_str()));
    }
    gtk_box_pack_start(GTK_BOX(column), notebook, FALSE, FALSE, 0);
    GtkWidget* reverse = gtk_check_button_new_with_mnemonic("Show _images in reverse order");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(reverse), model.ReverseOrder());
    g_signal_connect(reverse, "toggled", G_CALLBACK(OnReverse), &model);
    gtk_box_pack_start(GTK_BOX(column), Group("Dual Monitor Settings", reverse), FALSE, FALSE, 0);
  } else {
    pages.push_back(std::make_unique<Page>(Page{&model, dialog, 0}));
    gtk_box_pack_start(GTK_BOX(column), BuildPage(*pages.back(), false), FALSE, FALSE, 0);
  }

  GtkWidget* ok = AddActionRow(dialog);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_default(ok);
  // With tabs, focus starts on the notebook, so the tabs can be switched from the keyboard.
  if (notebook) gtk_widget_grab_focus(notebook);

  // Any other response, including closing the window, counts as Cancel and puts the records back.
  const bool accepted = RunDialog(dialog) == GTK_RESPONSE_OK;
  if (accepted)
    model.Ok();
  else
    model.Cancel();
  // The widgets are destroyed here, before pages goes out of scope at return, so no handler can
  // reach a freed Page.
  gtk_widget_destroy(dialog);
  FlushDialogEvents();
  return accepted;
}

}  // namespace gk
