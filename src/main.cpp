#include <unistd.h>

#include <cstdio>

#include "app/desktop_main.hpp"

int main(int argc, char** argv) {
  int status = quorvalex_desktop::main(argc, argv);
  // Jobs may still run on pool threads (close_app does not wait for them):
  // end without running destructors under their feet.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}
