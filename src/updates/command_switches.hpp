#pragma once
// The switch that runs instead of the window, only as the first argument:
// "--version" prints the built-in version. This program has no root road:
// the root side of an update is a program of its own (platform/updates/root_step/).

#include <optional>
#include <string>
#include <vector>

namespace quorvalex_desktop {

// The exit status when `arguments` (the program's name first) ask for a
// switch; nothing when the program should start as usual.
std::optional<int> run_command_switch(const std::vector<std::string>& arguments);

}  // namespace quorvalex_desktop
