/*
 * Gives proxy, routing-override and probe failures their fixed texts, together with the small
 * factory that turns a text into an Error.
 */
#pragma once
// The failures of routing and probing; all carry the code "network".

#include <string>

#include "quorvalex_publisher/error.hpp"

namespace quorvalex_publisher::network {

namespace messages {
// Being inline, these constants may be defined in a header: all source files that include it share
// one definition of each.
inline constexpr const char* unreadable = "Invalid network configuration.";
inline constexpr const char* bad_override = "Choose a supported platform routing override.";
inline constexpr const char* too_long = "Proxy settings are too long.";
inline constexpr const char* bad_proxy_address = "Enter a valid custom proxy address.";
inline constexpr const char* bad_proxy_form =
    "Use an HTTP, HTTPS or SOCKS5 proxy. Enter authentication in the separate fields.";
inline constexpr const char* socks_credentials =
    "SOCKS5 authentication needs both username and password.";
inline constexpr const char* proxy_setup = "Could not configure the custom proxy.";
inline constexpr const char* client_setup = "Could not initialize network routing.";
inline constexpr const char* webhook_probe =
    "Test the workflow with a simulation or its own test endpoint.";
inline constexpr const char* probe_address = "The platform endpoint is unavailable.";
}  // namespace messages

// The braces fill the Error in order, code first and message second, so a caller picks the text
// and cannot change the code.
inline Error network_error(const char* message) { return {"network", message}; }

}  // namespace quorvalex_publisher::network
