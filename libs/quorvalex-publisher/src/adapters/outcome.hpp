#pragma once
// Shared pieces of the adapters' outcomes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvalex_publisher/records.hpp"

namespace quorvalex_publisher::outcome {

inline constexpr const char* draft_created =
    "Remote draft created. Review and publish on the platform.";
inline constexpr const char* not_verified =
    "Delivery could not be verified. Check the platform before trying again.";

// The result a delivery starts from: the same target, no remote id, no link.
inline Delivery start(const Target& target, Status status, std::string message = "") {
  return Delivery{target, status, std::move(message), std::nullopt, std::nullopt};
}

// The current time in whole seconds since 1970; none before 1970.
std::optional<std::uint64_t> now_seconds();

// Compact JSON, or none when a text in it is not UTF-8.
std::optional<std::string> compact(const nlohmann::json& value);

// A header value with no control character (bytes below 32 but the tab, and 127).
bool header_safe(std::string_view value);

// A non-negative JSON integer written in decimal.
std::optional<std::string> decimal_id(const nlohmann::json* value, std::uint64_t minimum);

// The member `key` of an object, or none.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

}  // namespace quorvalex_publisher::outcome
