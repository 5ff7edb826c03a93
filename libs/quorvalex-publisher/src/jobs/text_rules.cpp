/*
 * Decides whether text is blank and how long it is, by code points and not bytes, for the
 * submission checks.
 */
#include "jobs/text_rules.hpp"

#include "quorvalex_core/utf8.hpp"

namespace quorvalex_publisher::text {
namespace {

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
         c == 0x205f || c == 0x3000;
}

}  // namespace

bool blank(std::string_view text) {
  // Tested first because the loop decodes without checks of its own; malformed text counts as not
  // blank.
  if (!quorvalex_core::utf8::is_valid(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    if (!white_space(quorvalex_core::utf8::next_code_point(text, i))) return false;
  }
  return true;
}

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  // Skips continuation bytes: for 0xc3 0xa9 only 0xc3 counts, giving 1.
  for (unsigned char c : text) count += (c & 0xc0) != 0x80;
  return count;
}

}  // namespace quorvalex_publisher::text
