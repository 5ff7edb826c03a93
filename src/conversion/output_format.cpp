/*
 * Searches the format table by identifier or by extension.
 */
#include "conversion/output_format.hpp"

namespace quorvalex_desktop::conversion {

std::optional<std::string_view> extension(std::string_view identifier) {
  for (const auto& format : kOutputFormats) {
    if (format.identifier == identifier) return format.extension;
  }
  return std::nullopt;
}

// The two columns differ for one format: "zip" passes here but "images" does not, while
// extension("images") gives "zip".
bool is_output_extension(std::string_view extension) {
  for (const auto& format : kOutputFormats) {
    if (format.extension == extension) return true;
  }
  return false;
}

}  // namespace quorvalex_desktop::conversion
