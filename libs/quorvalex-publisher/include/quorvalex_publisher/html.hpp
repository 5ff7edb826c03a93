#pragma once
// Markdown to the HTML that platforms receive: CommonMark with pipe tables,
// links only to web and mail addresses, images reduced to their alternative
// text and raw HTML shown as text.

#include <string>
#include <string_view>

namespace quorvalex_publisher {

std::string html(std::string_view markdown);

}  // namespace quorvalex_publisher
