#pragma once
// The web links of a document that may leave for the desktop's browser.

#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"

namespace quorvalex_desktop::document_links {

inline constexpr std::size_t kLinkLimit = 4'096;

// The link as a browser serialises it (scheme and host in lower case, no
// default port, path, query and fragment percent-encoded) when it is a
// well-formed absolute http or https URL with a host and no user
// information; otherwise the refusal sentence.
quorvalex_core::Result<std::string, std::string> checked_url(std::string_view text);

}  // namespace quorvalex_desktop::document_links
