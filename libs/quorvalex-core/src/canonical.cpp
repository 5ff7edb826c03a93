/*
 * Resolves an existing path to its absolute, link-free name with realpath, whose malloc'ed result
 * std::free releases on return.
 */
#include "quorvalex_core/fs/canonical.hpp"

#include <cstdlib>
#include <memory>

namespace quorvalex_core::fs {

IoResult<std::string> canonicalize(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return err(last_os_error());
  return std::string(resolved.get());
}

}  // namespace quorvalex_core::fs
