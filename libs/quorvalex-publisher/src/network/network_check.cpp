/*
 * Tests whether a platform answers over the configured route. probe_address picks the URL, then
 * check builds a client for that platform and sends one HEAD request. Any HTTP status counts as
 * reachable, so a 401 or 500 still proves that the connection works. A failed transfer is an
 * ordinary result marked unreachable; an Error is kept for an unusable address or client setup.
 */
#include <string>

#include "network_errors.hpp"
#include "quorvalex_publisher/network.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher::network {
namespace {

constexpr const char* answered = "Platform responded. Account authorization has not been checked.";
constexpr const char* not_reached =
    "Connection failed. Check proxy, DNS, TLS and platform availability.";

std::string https_root(std::string_view host) { return "https://" + std::string(host) + "/"; }

// The public address that stands for a platform without a site of its own.
std::string fixed_address(Platform platform) {
  // The last three cases give no address because their location comes from the user; probe_address
  // handles them before it would call this function. A new platform needs a case here or one
  // there.
  switch (platform) {
    case Platform::devto:
      return https_root(devto_api_host) + "api/articles";
    case Platform::hashnode:
      return https_root(hashnode_api_host);
    case Platform::wechat:
      return https_root(wechat_api_host);
    case Platform::zhihu:
      return https_root("www.zhihu.com");
    case Platform::linkedin:
      return https_root("www.linkedin.com");
    case Platform::medium:
      return https_root("medium.com");
    case Platform::x:
      return https_root("x.com");
    case Platform::facebook:
      return https_root("www.facebook.com");
    case Platform::instagram:
      return https_root("www.instagram.com");
    case Platform::youtube:
      return https_root("www.youtube.com");
    case Platform::wordpress:
    case Platform::ghost:
    case Platform::webhook:
      break;
  }
  return "";
}

}  // namespace

// Chooses what to contact. WordPress and Ghost use the user's own endpoint after the site rules
// have checked it, so a bad endpoint is reported as an address error and not as a failed
// connection.
quorvalex_core::Result<std::string, Error> probe_address(const Target& target) {
  switch (target.platform) {
    case Platform::wordpress: {
      auto address = wordpress_url(target.endpoint);
      if (!address) return quorvalex_core::err(std::move(address).error());
      return address->href();
    }
    case Platform::ghost: {
      auto address = overseas::ghost_url(target.endpoint);
      if (!address) return quorvalex_core::err(std::move(address).error());
      return address->href();
    }
    // Webhook receivers are not probed, so the check ends here before a client is built.
    case Platform::webhook:
      return quorvalex_core::err(network_error(messages::webhook_probe));
    default: {
      const auto address = quorvalex_core::url::parse(fixed_address(target.platform));
      if (!address) return quorvalex_core::err(network_error(messages::probe_address));
      return address->href();
    }
  }
}

quorvalex_core::Result<NetworkCheckResult, Error> check(const Network& network,
                                                        const Target& target,
                                                        const ClientHooks& hooks) {
  auto address = probe_address(target);
  if (!address) return quorvalex_core::err(std::move(address).error());
  auto client = network.client(target.platform, hooks);
  if (!client) return quorvalex_core::err(std::move(client).error());

  HttpRequest request;
  // HEAD asks for the status without a body, which is all the result needs.
  request.method = HttpRequest::Method::head;
  request.url = std::move(address).value();
  const auto response = std::move(client).value().send(request);
  // The kind of failure is not passed on. The result has no status, and its message lists the
  // usual causes.
  if (!response) return NetworkCheckResult{false, std::nullopt, not_reached, false};
  // The first value is false in both results: no credentials are sent, so the answer says nothing
  // about the account.
  return NetworkCheckResult{false, response->status, answered, true};
}

}  // namespace quorvalex_publisher::network
