#pragma once
// Release versions: major.minor.patch, each part "0" or 1 to 6 digits
// without a leading zero.

#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalex_platform::updates {

struct ReleaseVersion {
  std::array<unsigned, 3> parts{};
  auto operator<=>(const ReleaseVersion&) const = default;
  std::string text() const;
};

std::optional<ReleaseVersion> parse_release_version(std::string_view text);

}  // namespace quorvalex_platform::updates
