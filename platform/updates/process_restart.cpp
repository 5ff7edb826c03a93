/*
 * Spawns the given program through GLib without waiting for it to end, then asks the application
 * to exit; each failure returns a message and leaves this process running.
 */
#include "updates/process_restart.hpp"

#include <glib.h>

#include "gtk/single_instance.hpp"

namespace quorvalex_platform::updates {

quorvalex_core::Result<void, std::string> restart_program(const std::string& program, AppControl& app) {
  // Checked before the name is released, so this failure has nothing to take back.
  if (program.empty()) return quorvalex_core::err(std::string("The installed program could not be found."));
  release_single_instance();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::string message = error ? error->message : "it could not be started";
    g_clear_error(&error);
    reclaim_single_instance();
    return quorvalex_core::err("Could not start the updated program: " + message);
  }
  app.exit(0);
  return {};
}

}  // namespace quorvalex_platform::updates
