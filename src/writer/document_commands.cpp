/*
 * Runs the Writer's document commands against the one document in the session. The short functions
 * taking a Call check arguments and start a job; the blocking ones do the work there and return
 * the answer. The session's lock guards the document, and a save holds it across its dialog, so
 * the UI thread must never wait for it. Failed reads leave the document as it was, while a failed
 * save keeps the edited text.
 */
#include "writer/document_commands.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "dialogs/file_dialogs.hpp"
#include "writer/opened.hpp"

namespace quorvalex_desktop {

namespace {

using quorvalex_core::err;
using quorvalex_core::document::Document;
using quorvalex_platform::LockFailure;
using quorvalex_platform::dialogs::FileDialogs;
using quorvalex_platform::dialogs::FileFilter;

// Opening offers four extensions, saving just one.
const FileFilter kOpenFilter{"Markdown", {"md", "markdown", "mdown", "txt"}};
const FileFilter kSaveFilter{"Markdown", {"md"}};
constexpr const char* kSuggestedName = "Untitled.md";

std::string opened_json(const Document& document) { return json_text(to_json(picked_document(document))); }

// Taking the guard makes the caller prove that it holds the lock.
JobAnswer replace_with_empty(Session::Guard& document) {
  *document = Document{};
  return json_null();
}

}  // namespace

void new_document(Call& call) {
  Session& session = call.state<Session>();
  // Runs on the caller's thread, so it may only try the lock; a free session is emptied and
  // answered at once.
  auto document = session.try_lock();
  if (document.ok()) {
    call.reply->succeed(replace_with_empty(document.value()).value());
    return;
  }
  if (document.error() == LockFailure::Poisoned) {
    call.reply->fail(kSessionPoisoned);
    return;
  }
  // A save job holds the document, perhaps across a dialog that needs this
  // very thread: wait on the pool and answer once the lock is free.
  run_job(call, kJobFailed, [&session]() -> JobAnswer {
    // The lock can become poisoned while the job waits, so it is checked again here.
    auto waited = session.lock();
    if (!waited.ok()) return err(std::string(kSessionPoisoned));
    return replace_with_empty(waited.value());
  });
}

JobAnswer open_document_blocking(FileDialogs& dialogs, Session& session) {
  auto chosen = dialogs.pick_file(kOpenFilter);
  if (!chosen) return json_null();
  // Chosen and read before the lock is taken, so an open dialog does not hold up other commands
  // and a failed read changes nothing.
  auto opened = Document::open(chosen->string());
  if (!opened.ok()) return err(std::move(opened.error().message));
  // Built before the lock and before the document is moved into the session, since the moved-from
  // value could no longer supply it.
  std::string answer = opened_json(opened.value());
  auto document = session.lock();
  if (!document.ok()) return err(std::string(kSessionPoisoned));
  *document.value() = std::move(opened.value());
  return answer;
}

JobAnswer save_document_blocking(FileDialogs& dialogs, Session& session, const std::string& text, bool save_as) {
  // Held until the function ends, so no other command can swap the document between the dialog and
  // the write. The optional allows the handler below to release it early.
  std::optional<Session::LockResult> document(session.lock());
  if (!document->ok()) return err(std::string(kSessionPoisoned));
  Document& current = *document->value();

  std::string destination;
  if (save_as || !current.path) {
    std::optional<std::filesystem::path> chosen;
    try {
      chosen = dialogs.save_file(kSuggestedName, kSaveFilter);
    } catch (...) {
      // A dialog that cannot be shown leaves the document untouched: release
      // it unpoisoned, then let the job fail.
      auto fault = std::current_exception();
      // Rethrowing with the guard still alive would release it during unwinding and poison the
      // session for later commands.
      document.reset();
      std::rethrow_exception(fault);
    }
    if (!chosen) return json_null();
    destination = chosen->string();
  } else {
    destination = *current.path;
  }

  // Applied after the dialog, so cancelling loses nothing, and before the write, so a refused save
  // keeps the new text as unsaved changes.
  current.edit(text);
  auto saved = current.save(destination);
  if (!saved.ok()) return err(std::move(saved.error().message));
  return opened_json(current);
}

JobAnswer reload_document_blocking(Session& session) {
  auto document = session.lock();
  if (!document.ok()) return err(std::string(kSessionPoisoned));
  // Gives a separate document and leaves the current one alone, so a failure, such as reloading a
  // draft, keeps the edits.
  auto reloaded = document.value()->reload();
  if (!reloaded.ok()) return err(std::move(reloaded.error().message));
  std::string answer = opened_json(reloaded.value());
  *document.value() = std::move(reloaded.value());
  return answer;
}

JobAnswer document_changed_blocking(Session& session) {
  auto document = session.lock();
  if (!document.ok()) return err(std::string(kSessionPoisoned));
  return json_bool(document.value()->changed_on_disk());
}

void open_document(Call& call) {
  // The job shares ownership of the dialogs but only refers to the session, which therefore has to
  // outlive it.
  run_job(call, kJobFailed, [dialogs = call.services->dialogs, &session = call.state<Session>()] {
    return open_document_blocking(*dialogs, session);
  });
}

void save_document(Call& call) {
  auto text = call.args.string("text");
  if (!text.ok()) return call.reply->fail(std::move(text.error()));
  auto save_as = call.args.boolean("saveAs");
  if (!save_as.ok()) return call.reply->fail(std::move(save_as.error()));
  // Checked before the job starts, so text that is too large is refused without a dialog and
  // without touching the session.
  if (auto size = quorvalex_core::document::validate_text_size(text.value().size()); !size.ok()) {
    return call.reply->fail(std::move(size.error().message));
  }
  run_job(call, kJobFailed,
          [dialogs = call.services->dialogs, &session = call.state<Session>(), text = std::move(text.value()),
           save_as = save_as.value()] { return save_document_blocking(*dialogs, session, text, save_as); });
}

void reload_document(Call& call) {
  run_job(call, kJobFailed, [&session = call.state<Session>()] { return reload_document_blocking(session); });
}

void document_changed(Call& call) {
  run_job(call, kJobFailed, [&session = call.state<Session>()] { return document_changed_blocking(session); });
}

}  // namespace quorvalex_desktop
