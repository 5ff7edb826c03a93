#pragma once
// The Writer's document commands. `Session` holds the one document; every
// command reaches it through its lock. The save job holds that lock across
// its dialog, so a command that arrives meanwhile waits for the dialog.

#include <string>

#include "commands/call.hpp"
#include "writer/session.hpp"

namespace quorvalex_platform::dialogs {
class FileDialogs;
}

namespace quorvalex_desktop {

void new_document(Call& call);      // immediate
void open_document(Call& call);     // asynchronous
void save_document(Call& call);     // asynchronous: {"text", "saveAs"}
void reload_document(Call& call);   // asynchronous
void document_changed(Call& call);  // asynchronous

// The jobs, run on the blocking pool.
JobAnswer open_document_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs, Session& session);
JobAnswer save_document_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs, Session& session,
                                 const std::string& text, bool save_as);
JobAnswer reload_document_blocking(Session& session);
JobAnswer document_changed_blocking(Session& session);

}  // namespace quorvalex_desktop
