#pragma once
#include "commands/call.hpp"

namespace quorvalex_desktop {

// Ends the process with status 0 once control returns to the event loop.
// The page settles unsaved work before it calls.
void close_app(Call& call);

}  // namespace quorvalex_desktop
