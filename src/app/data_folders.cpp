/*
 * Composes the per-user folder paths from GLib's data and cache directories and the application
 * id, and only returns them as strings.
 */
#include "app/data_folders.hpp"

#include <glib.h>

#include "quorvalex_config/app_config.hpp"
#include "quorvalex_core/paths.hpp"

namespace quorvalex_desktop {

namespace {
const std::string kApplicationId(quorvalex_config::kApplicationId);
}

std::string application_data_folder() {
  return quorvalex_core::paths::join(g_get_user_data_dir(), kApplicationId);
}

std::string web_data_folder() { return quorvalex_core::paths::join(application_data_folder(), "webkit"); }

std::string web_cache_folder() {
  return quorvalex_core::paths::join(quorvalex_core::paths::join(g_get_user_cache_dir(), kApplicationId), "webkit");
}

// Lies beside the web cache, not inside it; Updater::download creates the folder when it is
// missing.
std::string update_download_folder() {
  return quorvalex_core::paths::join(quorvalex_core::paths::join(g_get_user_cache_dir(), kApplicationId), "updates");
}

}  // namespace quorvalex_desktop
