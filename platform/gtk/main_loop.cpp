#include "gtk/main_loop.hpp"

#include <glib.h>

namespace quorvalex_platform {

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
MainLoop::~MainLoop() { g_main_loop_unref(loop_); }

int MainLoop::run() {
  g_main_loop_run(loop_);
  return status_.load();
}

void MainLoop::exit(int status) {
  if (exiting_.exchange(true)) return;
  status_ = status;
  g_main_loop_quit(loop_);  // thread-safe; takes effect when the loop regains control
}

}  // namespace quorvalex_platform
