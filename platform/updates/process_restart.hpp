#pragma once
// The restart after an update: the bus name is given up first, so that the
// new process becomes the running instance instead of handing its launch
// over to this one; then the installed program starts and this one ends.
// When it cannot start, this process takes the bus name back and runs on.

#include <string>

#include "quorvalex_core/result.hpp"
#include "quorvalex_platform/services.hpp"

namespace quorvalex_platform::updates {

// `program` is the AppImage or the installed program, never /proc/self/exe
// (after an update that names the replaced file). Call on the UI thread.
quorvalex_core::Result<void, std::string> restart_program(const std::string& program, AppControl& app);

}  // namespace quorvalex_platform::updates
