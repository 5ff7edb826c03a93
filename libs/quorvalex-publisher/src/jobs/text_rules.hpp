#pragma once
// Unicode-aware checks on snapshot text (valid UTF-8, as JSON strings are).

#include <cstddef>
#include <string_view>

namespace quorvalex_publisher::text {

// True when every code point is Unicode White_Space (so also when empty).
bool blank(std::string_view text);

// The number of code points.
std::size_t code_points(std::string_view text);

}  // namespace quorvalex_publisher::text
