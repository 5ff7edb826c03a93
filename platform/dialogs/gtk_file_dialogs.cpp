/*
 * Shows a GTK file chooser on the UI thread while the calling pool thread waits. show() hands the
 * request over together with a `done` callback; open_chooser builds the dialog and returns, and
 * the response handler later calls `done` with an Outcome. That ends the wait, and show() returns
 * the answer or throws the error on the calling thread. Widgets are touched only on the UI thread.
 */
#include "dialogs/gtk_file_dialogs.hpp"

#include <gtk/gtk.h>

#include "dialogs/ui_thread.hpp"

namespace quorvalex_platform::dialogs {

namespace {

using Answer = std::optional<std::vector<std::filesystem::path>>;
// Empty `error` with an answer; otherwise the reason no chooser could be shown.
struct Outcome {
  Answer answer;
  std::string error;
};

GtkFileChooserAction action_for(DialogKind kind) {
  switch (kind) {
    case DialogKind::save_file: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case DialogKind::pick_folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    default: return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

// GTK hands over both the list and its strings, so both are freed after copying. No names at all
// is reported as a cancel.
Answer chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::filesystem::path> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
  }
  g_slist_free_full(files, g_free);
  if (paths.empty()) return std::nullopt;
  return paths;
}

// UI thread: builds and shows the chooser; `done` is called from its response.
void open_chooser(const DialogRequest& request, GtkWindow* parent, std::function<void(Outcome)> done) {
  // Without a display no widget can be created. Calling `done` right away carries the reason back
  // and releases the waiting thread.
  if (!gdk_display_get_default()) return done({std::nullopt, "no display is available for a file chooser"});
  const bool saving = request.kind == DialogKind::save_file;
  const char* accept = saving ? "_Save" : request.kind == DialogKind::pick_folder ? "_Select" : "_Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, parent, action_for(request.kind), "_Cancel",
                                                  GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Modal only with a parent, since there is otherwise no window for the dialog to block.
  gtk_window_set_modal(GTK_WINDOW(dialog), parent != nullptr);
  // Answers are file system paths, so the choice is limited to files that have one.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.kind == DialogKind::pick_files);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  }
  // The chooser takes over the floating reference from gtk_filter_for, so nothing is released
  // here.
  if (request.filter) gtk_file_chooser_add_filter(chooser, gtk_filter_for(*request.filter));

  // The callback must outlive this function. The signal connection owns it and deletes it through
  // the destroy notifier when the dialog goes away.
  auto* pending = new std::function<void(Outcome)>(std::move(done));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
        // Taken out first: destroying the dialog frees what `data` points to.
        std::function<void(Outcome)> finish;
        // The swap leaves an empty function behind, so a second response returns at the check
        // below and `done` runs at most once.
        finish.swap(*static_cast<std::function<void(Outcome)>*>(data));
        if (!finish) return;
        // The names are read before the dialog is destroyed. Any response but accept, including
        // closing the window, counts as a cancel.
        Answer answer = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(self)) : std::nullopt;
        gtk_widget_destroy(GTK_WIDGET(self));
        finish({std::move(answer), {}});
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<std::function<void(Outcome)>*>(data); },
      GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

GtkFileFilter* gtk_filter_for(const FileFilter& filter) {
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  for (const auto& extension : filter.extensions) {
    gtk_file_filter_add_pattern(gtk_filter, case_insensitive_glob(extension).c_str());
  }
  return gtk_filter;
}

GtkFileDialogs::GtkFileDialogs(std::function<GtkWindow*()> main_window) : main_window_(std::move(main_window)) {}

std::optional<std::vector<std::filesystem::path>> GtkFileDialogs::show(const DialogRequest& request) {
  // The chooser needs the UI loop; waiting for it there would never end.
  if (on_ui_thread()) throw DialogUnavailable("a file chooser cannot be awaited on the UI thread");
  // get() blocks this pool thread until the response handler calls `done`, which may take as long
  // as the user does.
  auto outcome = ask_ui_thread<Outcome>(
      [request, main_window = main_window_](std::function<void(Outcome)> done) {
        // The parent is looked up inside the posted work because `main_window` has to run on the
        // UI thread.
        GtkWindow* parent = request.parented && main_window ? main_window() : nullptr;
        open_chooser(request, parent, std::move(done));
      })
                     .get();
  if (!outcome.error.empty()) throw DialogUnavailable(outcome.error);
  return std::move(outcome.answer);
}

}  // namespace quorvalex_platform::dialogs
