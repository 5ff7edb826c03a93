#pragma once
// The platform addresses that the engine derives from a user's site text,
// and the fixed hosts of the platforms' public APIs. Deliveries, job
// submission and the network probe all use these.

#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/error.hpp"

namespace quorvalex_publisher {

inline constexpr std::string_view wechat_api_host = "api.weixin.qq.com";
inline constexpr std::string_view devto_api_host = "dev.to";
inline constexpr std::string_view hashnode_api_host = "gql.hashnode.com";

// The posts collection of a WordPress site (code "invalid" when the site
// text is unusable).
quorvalex_core::Result<quorvalex_core::url::Url, Error> wordpress_url(std::string_view site);

// A WordPress site's post list in its admin area.
quorvalex_core::Result<std::string, Error> wordpress_editor_url(std::string_view site);

// A Ghost site's admin page ("/ghost/" under the site's path).
quorvalex_core::Result<std::string, Error> ghost_editor_url(std::string_view site);

}  // namespace quorvalex_publisher

namespace quorvalex_publisher::webhook {

// A webhook receiver's address, normalised, with its path as given (code
// "invalid" when it is not https, or has credentials, a query or a fragment).
quorvalex_core::Result<quorvalex_core::url::Url, Error> endpoint(std::string_view text);

}  // namespace quorvalex_publisher::webhook

namespace quorvalex_publisher::overseas {

// The Ghost Admin API posts address of a site, with the query "source=html".
quorvalex_core::Result<quorvalex_core::url::Url, Error> ghost_url(std::string_view site);

}  // namespace quorvalex_publisher::overseas
