#pragma once
// The Converter's output folder: canonical, or none until the user picks one.

#include <optional>
#include <string>

#include "quorvalex_platform/guarded.hpp"

namespace quorvalex_desktop::conversion {

struct OutputDirectory : quorvalex_platform::Guarded<std::optional<std::string>> {
  using Guarded::Guarded;
};

}  // namespace quorvalex_desktop::conversion
