#pragma once
// ASCII character classes that do not follow the process locale (the desktop
// sets one from the environment, where std::isalnum may take other bytes).

namespace quorvalex_publisher::ascii {

constexpr bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool alnum(unsigned char c) { return digit(c) || letter(c); }
constexpr bool hex_digit(unsigned char c) {
  return digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace quorvalex_publisher::ascii
