/*
 * Converts release versions between text and three numbers, refusing any text that text() would
 * not print back unchanged.
 */
#include "updates/release_version.hpp"

namespace quorvalex_platform::updates {

std::string ReleaseVersion::text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  ReleaseVersion version;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto end = i < 2 ? text.find('.') : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view part = text.substr(0, end);
    // Six digits keep the value at 999999 or less, so the sum below cannot overflow.
    if (part.empty() || part.size() > 6 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    version.parts[i] = value;
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  return version;
}

}  // namespace quorvalex_platform::updates
