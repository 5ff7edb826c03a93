#pragma once
// File dialogs as GTK file choosers on the UI thread, for desktops without a
// portal. show() runs on a pool thread and waits; the UI thread keeps running
// its loop while the chooser is open.

#include <functional>

#include "dialogs/file_dialogs.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkFileFilter GtkFileFilter;

namespace quorvalex_platform::dialogs {

class GtkFileDialogs : public FileDialogs {
 public:
  // `main_window` runs on the UI thread and may give null (no parent yet).
  explicit GtkFileDialogs(std::function<GtkWindow*()> main_window = {});
  std::optional<std::vector<std::filesystem::path>> show(const DialogRequest& request) override;

 private:
  std::function<GtkWindow*()> main_window_;
};

// A GTK filter that matches the extensions in any letter case (floating ref).
GtkFileFilter* gtk_filter_for(const FileFilter& filter);

}  // namespace quorvalex_platform::dialogs
