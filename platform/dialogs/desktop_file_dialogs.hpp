#pragma once
// The program's file dialogs: the desktop portal from the calling pool thread;
// where no portal answers, a GTK file chooser on the UI thread.

#include "dialogs/gtk_file_dialogs.hpp"
#include "dialogs/portal_file_dialogs.hpp"

namespace quorvalex_platform::dialogs {

class DesktopFileDialogs : public FileDialogs {
 public:
  explicit DesktopFileDialogs(std::function<GtkWindow*()> main_window);
  std::optional<std::vector<std::filesystem::path>> show(const DialogRequest& request) override;

 private:
  PortalFileDialogs portal_;
  GtkFileDialogs gtk_;
};

}  // namespace quorvalex_platform::dialogs
