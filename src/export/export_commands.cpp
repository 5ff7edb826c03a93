/*
 * Answers the three export commands with the kNotAvailable failure, without reading their
 * arguments.
 */
#include "export/export_commands.hpp"

namespace quorvalex_desktop {

void export_document(Call& call) { answer_not_available(call); }
void open_export_file(Call& call) { answer_not_available(call); }
void open_export_folder(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop
