#pragma once
// The two switches that run instead of the window, each only as the first
// argument: "--version" prints the built-in version; "--install-update
// PACKAGE SIGNATURE VERSION" is the root-side step of a Debian package
// update, which pkexec runs, and accepts exactly those three arguments.

#include <optional>
#include <string>
#include <vector>

namespace quorvalex_desktop {

// The exit status when `arguments` (the program's name first) ask for a
// switch; nothing when the program should start as usual.
std::optional<int> run_command_switch(const std::vector<std::string>& arguments);

}  // namespace quorvalex_desktop
