#pragma once

namespace quorvalex_desktop {

// The whole program: returns the process's exit status (0 after close_app or
// a hand-over to the running instance, 1 when the window system or the web
// view cannot start, 101 when the application context cannot be built).
int main(int argc, char** argv);

}  // namespace quorvalex_desktop
