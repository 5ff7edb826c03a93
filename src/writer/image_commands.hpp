#pragma once
// Images of the Writer's preview and the links of its document.

#include "commands/call.hpp"

namespace quorvalex_desktop::images {

void pick_writer_image(Call& call);   // asynchronous
void read_writer_images(Call& call);  // asynchronous: {"sources"}

}  // namespace quorvalex_desktop::images

namespace quorvalex_desktop::document_links {

void open_document_link(Call& call);  // asynchronous: {"url"}

}  // namespace quorvalex_desktop::document_links
