#pragma once
// Saving exports and opening them with the desktop's applications.

#include <cstdint>
#include <span>
#include <string>

#include "commands/call.hpp"
#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::dialogs {
class FileDialogs;
}

namespace quorvalex_desktop {

void export_document(Call& call);     // asynchronous: {"format", "name", "bytes"}
void open_export_file(Call& call);    // immediate: {"path"}
void open_export_folder(Call& call);  // immediate: {"path"}

// The save dialog and the create-new write of one export; `extension` belongs
// to `format`. Replies the chosen path, or null when the dialog was cancelled.
JobAnswer export_document_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs, const std::string& name,
                                   const std::string& extension, const std::string& format,
                                   std::span<const std::uint8_t> bytes);

// The canonical path of an export-history entry that may still be opened, or
// the sentence that refuses it.
quorvalex_core::Result<std::string, std::string> validate_export_path(const std::string& path);

}  // namespace quorvalex_desktop
