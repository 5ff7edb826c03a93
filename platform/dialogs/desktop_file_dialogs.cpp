#include "dialogs/desktop_file_dialogs.hpp"

namespace quorvalex_platform::dialogs {

DesktopFileDialogs::DesktopFileDialogs(std::function<GtkWindow*()> main_window)
    : portal_(main_window), gtk_(main_window) {}

std::optional<std::vector<std::filesystem::path>> DesktopFileDialogs::show(const DialogRequest& request) {
  try {
    return portal_.show(request);
  } catch (const PortalUnavailable&) {
    return gtk_.show(request);
  }
}

}  // namespace quorvalex_platform::dialogs
