/*
 * Launches the desktop's opener as a separate process and leaves its reaping to the GLib main
 * loop. Success means that the process was started, not that the target was opened.
 */
#include "gtk/opener.hpp"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include "quorvalex_core/error.hpp"

extern char** environ;

namespace quorvalex_platform {

quorvalex_core::Result<void, std::string> XdgOpener::open(const std::string& target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno, so its result goes
  // straight to os_error.
  int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return quorvalex_core::err(quorvalex_core::os_error(failed).message);
  // Reaped by the main loop; nobody waits for the opener itself.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return {};
}

}  // namespace quorvalex_platform
