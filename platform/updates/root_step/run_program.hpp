#pragma once
// Starts a program by its absolute path (never searched on PATH) with
// exactly the given environment, and waits for it.

#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates::root_step {

// Its exit status (128 + the signal for one that was killed), or why it could not start.
quorvalex_core::Result<int, std::string> run_program(const std::vector<std::string>& argv,
                                                     const std::vector<std::string>& environment);

}  // namespace quorvalex_platform::updates::root_step
