/*
 * Reads the proxy settings out of a request, checks them and decides which route each platform
 * takes. network_settings parses the "network" object into a Network and validates it before
 * returning it. Network::client later validates again and asks route() for the platform at hand.
 * The same name table serves for reading and writing routes.
 */
#include "quorvalex_publisher/network.hpp"

#include <algorithm>

#include "network_errors.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher::network {

bool read(const nlohmann::json& v, Route& out) {
  return strict_json::read_enum(v, route_names, out);
}

// Uses the enum value as an index, so route_names must list its names in the order of the Route
// enumerators.
void to_json(nlohmann::json& j, Route value) { j = route_names[static_cast<std::size_t>(value)]; }

// Every field may be missing and then keeps its default, but an unknown key makes the whole record
// unreadable, so a misspelt setting is not silently ignored.
bool read(const nlohmann::json& v, Network& out) {
  using strict_json::Absent;
  using strict_json::field;
  static constexpr std::array fields{
      field<&Network::mode>("mode", Absent::default_value),
      field<&Network::proxy>("proxy", Absent::default_value),
      field<&Network::username>("username", Absent::default_value),
      field<&Network::password>("password", Absent::default_value),
      field<&Network::overrides>("overrides", Absent::default_value),
  };
  return strict_json::read_record(v, strict_json::UnknownKeys::refuse, fields, out);
}

void to_json(nlohmann::json& j, const NetworkCheckResult& value) {
  j = nlohmann::json{{"authorization_checked", value.authorization_checked},
                     {"message", value.message},
                     {"reachable", value.reachable}};
  // The key is left out when no response arrived, so readers must not expect it.
  if (value.http_status) j["http_status"] = *value.http_status;
}

// An override for the platform wins over the general mode. With mode direct and one custom
// override, only that platform goes through the proxy.
Route Network::route(Platform platform) const {
  const auto found = overrides.find(std::string(name(platform)));
  return found == overrides.end() ? mode : found->second;
}

quorvalex_core::Result<void, Error> Network::validate() const {
  // Bounds the list before its names are looked up. Each key must be a known platform name,
  // otherwise route() would never find it.
  if (overrides.size() > platform_names.size())
    return quorvalex_core::err(network_error(messages::bad_override));
  for (const auto& [platform, route] : overrides) {
    if (std::find(platform_names.begin(), platform_names.end(), platform) == platform_names.end())
      return quorvalex_core::err(network_error(messages::bad_override));
  }
  if (proxy.size() > max_proxy_bytes || username.size() > max_proxy_credential_bytes ||
      password.size() > max_proxy_credential_bytes)
    return quorvalex_core::err(network_error(messages::too_long));

  // One custom override is enough to need a proxy address, even when the general mode is direct.
  const bool custom = mode == Route::custom ||
                      std::any_of(overrides.begin(), overrides.end(),
                                  [](const auto& entry) { return entry.second == Route::custom; });
  // With no custom route the proxy address is not parsed, so an unfinished one does not block the
  // other routes. The length limits above apply regardless.
  if (!custom) return {};

  const auto address = quorvalex_core::url::parse(proxy);
  if (!address) return quorvalex_core::err(network_error(messages::bad_proxy_address));
  const std::string& scheme = address->scheme;
  const bool socks = scheme == "socks5" || scheme == "socks5h";
  // The address may hold only scheme, host, port and at most a bare slash as path. Credentials
  // inside it are refused because they have fields of their own.
  if (!(socks || scheme == "http" || scheme == "https") || !address->host ||
      address->host->empty() || !address->username.empty() || !address->password.empty() ||
      address->query || address->fragment || (!address->path.empty() && address->path != "/"))
    return quorvalex_core::err(network_error(messages::bad_proxy_form));
  // SOCKS needs both username and password or neither. An HTTP proxy may have just one of them.
  if (socks && username.empty() != password.empty())
    return quorvalex_core::err(network_error(messages::socks_credentials));
  return {};
}

}  // namespace quorvalex_publisher::network

namespace quorvalex_publisher {

quorvalex_core::Result<network::Network, Error> network_settings(const nlohmann::json& request) {
  network::Network settings;
  // A request that is not an object or has no "network" key gets the defaults. A key that is
  // present but unreadable is an error and does not fall back to them.
  if (request.is_object()) {
    if (const auto found = request.find("network"); found != request.end()) {
      if (!network::read(*found, settings))
        return quorvalex_core::err(network::network_error(network::messages::unreadable));
    }
  }
  if (auto valid = settings.validate(); !valid)
    return quorvalex_core::err(std::move(valid).error());
  return settings;
}

}  // namespace quorvalex_publisher
