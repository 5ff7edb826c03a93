#pragma once
// The hooks of start-up and of the window.

#include <string>
#include <vector>

#include "quorvalex_platform/services.hpp"

namespace quorvalex_desktop {

// Once the window "main" exists: offers the files of this launch's command
// line to the open-request queue (also when there are none), which tells the
// page and raises the window. A working folder that cannot be read leaves
// only absolute arguments.
void setup_hook(quorvalex_platform::Services& services, const std::vector<std::string>& arguments);

// A close request of the window: prevented, and "request-close" goes to the
// page, which settles unsaved work and calls close_app. When no page is
// loaded (its web process ended and the reload has not finished) nobody could
// answer, so the close goes through. Returns whether the window stays open.
bool window_event_hook(quorvalex_platform::Services& services, bool page_loaded);

}  // namespace quorvalex_desktop
