#pragma once
// Web links of the preview, opened in the desktop's default browser.

#include "commands/call.hpp"

namespace quorvalex_desktop::document_links {

void open_document_link(Call& call);  // asynchronous: {"url"}

}  // namespace quorvalex_desktop::document_links
