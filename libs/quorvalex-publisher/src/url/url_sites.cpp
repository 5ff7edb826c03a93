/*
 * Turns the site addresses a user enters into the API and editor addresses of WordPress, Ghost and
 * webhooks. Each function parses the text, accepts only a plain HTTPS address and then appends a
 * fixed path, apart from webhook::endpoint, which leaves the path alone. The Ghost functions build
 * on webhook::endpoint and return its errors unchanged.
 */
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher {
namespace {

bool plain_https(const quorvalex_core::url::Url& address) {
  return address.scheme == "https" && address.host && !address.host->empty() &&
         address.username.empty() && address.password.empty() && !address.query &&
         !address.fragment;
}

// Lets callers append a path that starts with a slash without doubling it: "/blog//" becomes
// "/blog", and "/" becomes an empty string.
std::string without_trailing_slashes(std::string path) {
  while (path.ends_with('/')) path.pop_back();
  return path;
}

Error invalid(const char* message) { return {"invalid", message}; }

}  // namespace

quorvalex_core::Result<quorvalex_core::url::Url, Error> wordpress_url(std::string_view site) {
  auto address = quorvalex_core::url::parse(site);
  if (!address) return quorvalex_core::err(invalid("Enter an HTTPS WordPress site URL."));
  if (!plain_https(*address))
    return quorvalex_core::err(
        invalid("Use an HTTPS site URL without credentials, query or fragment."));
  address->path = without_trailing_slashes(address->path) + "/wp-json/wp/v2/posts";
  return *address;
}

quorvalex_core::Result<std::string, Error> ghost_editor_url(std::string_view site) {
  auto address = webhook::endpoint(site);
  if (!address) return quorvalex_core::err(std::move(address).error());
  address->path = without_trailing_slashes(address->path) + "/ghost/";
  return address->href();
}

// Builds on wordpress_url, so both accept the same sites and the path is sure to end in the API
// part removed below.
quorvalex_core::Result<std::string, Error> wordpress_editor_url(std::string_view site) {
  auto address = wordpress_url(site);
  if (!address) return quorvalex_core::err(std::move(address).error());
  // Has no leading slash, so the cut leaves the separator in place: "/blog/wp-json/wp/v2/posts"
  // shrinks to "/blog/" and ends up as "/blog/wp-admin/edit.php".
  constexpr std::string_view api = "wp-json/wp/v2/posts";
  address->path.resize(address->path.size() - api.size());
  address->path += "wp-admin/edit.php";
  return address->href();
}

}  // namespace quorvalex_publisher

namespace quorvalex_publisher::webhook {

quorvalex_core::Result<quorvalex_core::url::Url, Error> endpoint(std::string_view text) {
  auto address = quorvalex_core::url::parse(text);
  if (!address) return quorvalex_core::err(invalid("Enter an HTTPS Webhook endpoint."));
  if (!plain_https(*address))
    return quorvalex_core::err(
        invalid("Use an HTTPS Webhook URL without credentials, query or fragment."));
  return *address;
}

}  // namespace quorvalex_publisher::webhook

namespace quorvalex_publisher::overseas {

quorvalex_core::Result<quorvalex_core::url::Url, Error> ghost_url(std::string_view site) {
  auto address = webhook::endpoint(site);
  if (!address) return address;
  address->path = without_trailing_slashes(address->path) + "/ghost/api/admin/posts/";
  // Set after the check, because endpoint() refuses an address with a query. The result can
  // therefore not be passed through endpoint() again.
  address->query = "source=html";
  return address;
}

}  // namespace quorvalex_publisher::overseas
