#pragma once
// The platforms' own editor pages, opened in the desktop's browser for an
// assisted delivery or when the user asks for a platform.

#include <optional>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "quorvalex_publisher/enums.hpp"
#include "quorvalex_publisher/error.hpp"
#include "quorvalex_publisher/records.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher {

// The fixed editor page of a platform; none for webhook.
std::optional<std::string> editor_page(Platform platform);

// The link stored with an assisted delivery of the target.
std::optional<std::string> editor_url(const Target& target);

// The page that publisher_open_editor opens: the fixed page, or for
// WordPress and Ghost the given site's admin page. Errors: an unknown
// platform (webhook included) or an unaccepted site.
quorvalex_core::Result<std::string, Error> open_editor_address(std::string_view platform,
                                                               std::string_view site);

}  // namespace quorvalex_publisher
