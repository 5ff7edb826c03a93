/*
 * Image picking, image reading and link opening all answer not available; each handler only passes
 * its call on.
 */
#include "writer/image_commands.hpp"

namespace quorvalex_desktop::images {

void pick_writer_image(Call& call) { answer_not_available(call); }
void read_writer_images(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop::images

namespace quorvalex_desktop::document_links {

void open_document_link(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop::document_links
