#pragma once
// The canonical absolute form of an existing path: every symbolic link
// resolved, no "." or ".." parts, a relative path taken from the working
// folder (realpath(3)). Fails with the system's error, for example NotFound.

#include <string>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::fs {

IoResult<std::string> canonicalize(const std::string& path);

}  // namespace quorvalex_core::fs
