#include "conversion/output_name.hpp"

#include <string_view>

#include "conversion/output_format.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop::conversion {

namespace {

constexpr std::size_t kStemCodePoints = 100;
constexpr std::string_view kSuffix = "-converted.";
constexpr std::string_view kReplaced = "/\\:*?\"<>|";

bool replaced(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && kReplaced.find(static_cast<char>(c)) != kReplaced.npos);
}

// At most `code_points` code points and `max_bytes` bytes of `stem`, each
// replaced character written as "_".
std::string cleaned(std::string_view stem, std::size_t max_bytes) {
  std::string out;
  std::size_t index = 0;
  for (std::size_t kept = 0; kept < kStemCodePoints && index < stem.size(); ++kept) {
    const std::size_t start = index;
    const char32_t c = quorvalex_core::utf8::next_code_point(stem, index);
    const std::string_view piece = replaced(c) ? std::string_view("_") : stem.substr(start, index - start);
    if (out.size() + piece.size() > max_bytes) break;
    out += piece;
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(". ");
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(". ") - first + 1);
}

}  // namespace

quorvalex_core::Result<std::string, std::string> output_name(const std::string& name, const std::string& format) {
  const auto ext = extension(format);
  if (!ext) return quorvalex_core::err(std::string(kUnsupportedFormat));
  // The name comes from the page as JSON text, so it is UTF-8 already; lossy for safety all the same.
  const std::string stem = quorvalex_core::utf8::to_lossy(quorvalex_core::paths::file_stem(name).value_or(""));
  const std::string clean = cleaned(stem, kFileNameBytes - kSuffix.size() - ext->size());
  std::string kept(trimmed(clean));
  if (kept.empty()) kept = "Document";
  return kept + std::string(kSuffix) + std::string(*ext);
}

}  // namespace quorvalex_desktop::conversion
