#pragma once
// File dialogs through the desktop portal (org.freedesktop.portal.FileChooser)
// on the session bus. show() runs on a pool thread: it waits for the portal's
// answer on a main context of its own, so the UI thread stays free.

#include <functional>

#include "dialogs/file_dialogs.hpp"

typedef struct _GtkWindow GtkWindow;

namespace quorvalex_platform::dialogs {

// Thrown by show() when no portal answers; the caller may fall back.
class PortalUnavailable : public DialogUnavailable {
 public:
  using DialogUnavailable::DialogUnavailable;
};

class PortalFileDialogs : public FileDialogs {
 public:
  // `main_window` runs on the UI thread and may give null (no parent yet).
  // An empty function sets no parent at all.
  explicit PortalFileDialogs(std::function<GtkWindow*()> main_window = {});
  std::optional<std::vector<std::filesystem::path>> show(const DialogRequest& request) override;

 private:
  std::function<GtkWindow*()> main_window_;
};

}  // namespace quorvalex_platform::dialogs
