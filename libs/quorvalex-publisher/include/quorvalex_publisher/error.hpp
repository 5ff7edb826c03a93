#pragma once
// The engine's one failure record. Both texts are fixed at the point of
// failure and never composed from input or from an operating-system error;
// only `message` is ever shown, `code` stays inside the engine.

#include <string>

namespace quorvalex_publisher {

struct Error {
  // "invalid", "limit", "storage", "busy", "not_found", "conflict", "state",
  // "confirmation", "credentials", "network" or "clock".
  std::string code;
  // A finished English sentence for the user.
  std::string message;

  bool operator==(const Error&) const = default;
};

}  // namespace quorvalex_publisher
