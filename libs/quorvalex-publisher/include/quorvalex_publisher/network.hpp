#pragma once
// How the engine reaches each platform: the proxy settings that arrive with
// a request (never stored), their validation, one configured HTTP client per
// request, and the reachability probe.

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "quorvalex_publisher/enums.hpp"
#include "quorvalex_publisher/error.hpp"
#include "quorvalex_publisher/network_client.hpp"
#include "quorvalex_publisher/records.hpp"

namespace quorvalex_publisher::network {

enum class Route {
  system,  // the HTTP client's own proxy discovery from the environment
  direct,  // no proxy at all, the environment ignored
  custom,  // the proxy named in the settings
};

inline constexpr std::array<std::string_view, 3> route_names{"system", "direct", "custom"};

bool read(const nlohmann::json& v, Route& out);
void to_json(nlohmann::json& j, Route value);

inline constexpr std::size_t max_proxy_bytes = 2048;
inline constexpr std::size_t max_proxy_credential_bytes = 255;

struct Network {
  Route mode = Route::system;
  std::string proxy;                       // the custom proxy address
  std::string username;                    // proxy user name
  std::string password;                    // proxy password
  std::map<std::string, Route> overrides;  // platform name to route

  // Nothing, or the first failure (code "network").
  quorvalex_core::Result<void, Error> validate() const;

  // The route of one platform: its override, else the mode.
  Route route(Platform platform) const;

  // Validates again, then builds a client for the platform's route, to be
  // used for one request. `hooks` is for tests only.
  quorvalex_core::Result<Client, Error> client(Platform platform,
                                               const ClientHooks& hooks = {}) const;

  bool operator==(const Network&) const = default;
};

// Strict reading: every key optional, unknown or duplicate keys and wrong
// types refused; also the positional form of the five values.
bool read(const nlohmann::json& v, Network& out);

// The reply of the probe; "http_status" is written only when the platform
// answered.
struct NetworkCheckResult {
  bool authorization_checked = false;
  std::optional<std::uint16_t> http_status;
  std::string message;
  bool reachable = false;

  bool operator==(const NetworkCheckResult&) const = default;
};

void to_json(nlohmann::json& j, const NetworkCheckResult& value);

// The address that the probe sends HEAD to for a target (only its platform
// and endpoint are read).
quorvalex_core::Result<std::string, Error> probe_address(const Target& target);

// Probes whether the target's platform answers over its route, sending no
// content and no credentials. Failures to reach it are a result, not an
// error; errors are unusable settings or addresses.
quorvalex_core::Result<NetworkCheckResult, Error> check(const Network& network,
                                                        const Target& target,
                                                        const ClientHooks& hooks = {});

}  // namespace quorvalex_publisher::network

namespace quorvalex_publisher {

// Reads and validates the "network" key of a whole request; absent means
// the defaults.
quorvalex_core::Result<network::Network, Error> network_settings(const nlohmann::json& request);

}  // namespace quorvalex_publisher
