#pragma once
// Saving exports and opening them with the desktop's applications.

#include "commands/call.hpp"

namespace quorvalex_desktop {

void export_document(Call& call);     // asynchronous: {"format", "name", "bytes"}
void open_export_file(Call& call);    // immediate: {"path"}
void open_export_folder(Call& call);  // immediate: {"path"}

}  // namespace quorvalex_desktop
