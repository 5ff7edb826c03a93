/*
 * Turns raw values into optionals or null pointers, so an adapter can test a clock, a JSON field
 * or a header value and carry on without exceptions.
 */
#include "adapters/outcome.hpp"

#include <algorithm>
#include <chrono>

namespace quorvalex_publisher::outcome {

std::optional<std::uint64_t> now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  if (seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(seconds);
}

std::optional<std::string> compact(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

bool header_safe(std::string_view value) {
  // Taking unsigned char keeps UTF-8 bytes above 0x7f from turning negative where char is signed
  // and passing for control characters.
  return std::none_of(value.begin(), value.end(), [](unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

std::optional<std::string> decimal_id(const nlohmann::json* value, std::uint64_t minimum) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n < minimum) return std::nullopt;
    return std::to_string(n);
  }
  const auto n = value->get<std::int64_t>();
  // The sign is tested before the cast: -1 would become 18446744073709551615 and slip past the
  // minimum.
  if (n < 0 || static_cast<std::uint64_t>(n) < minimum) return std::nullopt;
  return std::to_string(n);
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  // An array, string or null yields nullptr, as a missing key does, so callers need one test per
  // level.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace quorvalex_publisher::outcome
