#pragma once
// Absolute URLs as the program stores, compares, sends and opens them.
// Parsing is GLib's; the parts are then normalised so that http and https
// addresses serialise exactly as a browser's URL object does, which keeps
// idempotency keys, duplicate checks and opened links stable across the
// page and the native side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvalex_core::url {

struct Url {
  std::string scheme;                   // lower case
  std::string username;                 // percent-encoded
  std::string password;                 // percent-encoded; empty means none
  std::optional<std::string> host;      // serialised: IPv6 in brackets; none for "mailto:x"
  std::optional<std::uint16_t> port;    // none when absent or the scheme's default
  std::string path;                     // percent-encoded; "/" at least for http and https
  std::optional<std::string> query;     // without "?"; present but empty for "x?"
  std::optional<std::string> fragment;  // without "#"

  // The serialised address.
  std::string href() const;
  // The explicit port, else the scheme's default (80, 443, 1080), else none.
  std::optional<std::uint16_t> port_or_known_default() const;

  bool operator==(const Url&) const = default;
};

// Parses an absolute URL; none when the text is no absolute URL.
std::optional<Url> parse(std::string_view text);

}  // namespace quorvalex_core::url
