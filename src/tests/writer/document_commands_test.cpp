// The Writer's document commands on real temporary files, with a scripted
// dialog service in place of the desktop's.

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "scratch_dir.hpp"
#include "dialogs/testing/scripted_file_dialogs.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "writer/document_commands.hpp"
#include "writer/opened.hpp"

namespace {

using namespace quorvalex_desktop;
using quorvalex_core::document::Document;
using quorvalex_platform::Args;
using quorvalex_platform::dialogs::DialogKind;
using quorvalex_platform::dialogs::DialogUnavailable;
using quorvalex_platform::dialogs::testing::ScriptedFileDialogs;
using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;
using quorvalex_test::file_bytes;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// Runs a command body as the command handler would and gives its reply.
class Commands {
 public:
  // The road says which thread shows the scripted dialog. The dialogs are kept under their
  // concrete type as well, so a test can script answers and inspect requests.
  explicit Commands(ScriptedFileDialogs::Road road = ScriptedFileDialogs::Road::pool_thread)
      : dialogs(std::make_shared<ScriptedFileDialogs>(road)) {
    fake.services.dialogs = dialogs;
    // A fresh session holds an empty draft without a path.
    fake.services.states.manage<Session>();
  }

  // The Call lives only until this returns, while a job may still be running, so a command body
  // has to copy or move what its job needs. The reply is shared and can be read later.
  std::shared_ptr<RecordingReply> start(CommandBody body, const char* name,
                                        nlohmann::json args = nlohmann::json::object()) {
    auto reply = std::make_shared<RecordingReply>();
    Call call{name, Args::of(name, std::move(args)), reply, &fake.services};
    body(call);
    return reply;
  }
  // Blocks the test's thread until the reply arrives, so the dialog's answer must be scripted
  // beforehand. A missing answer becomes a failed one, which lets the caller's comparison fail
  // instead of reading an empty optional.
  Answer run(CommandBody body, const char* name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = start(body, name, std::move(args))->wait();
    EXPECT_TRUE(answer) << name << " gave no answer";
    return answer.value_or(Answer{false, "no answer"});
  }

  Answer open() { return run(open_document, "open_document"); }
  Answer save(const std::string& text, bool save_as) {
    return run(save_document, "save_document", {{"text", text}, {"saveAs", save_as}});
  }
  Answer reload() { return run(reload_document, "reload_document"); }
  Answer changed() { return run(document_changed, "document_changed"); }

  // Returns a copy made under the lock, which is released at the end of the statement. It needs a
  // session that is neither poisoned nor held by a running dialog, or it would wait for that
  // dialog.
  Document document() { return *fake.services.states.get<Session>().lock().value(); }

  FakeServices fake;
  std::shared_ptr<ScriptedFileDialogs> dialogs;
};

Answer ok(const std::string& json) { return {true, json}; }
Answer failed(const std::string& sentence) { return {false, sentence}; }


// Builds the expected answer with the same to_json and document_id as the commands. Key order and
// the digest are therefore checked separately, against literal text and the sha256sum tool.
std::string opened_json(const std::string& name, const std::string& text, bool dirty, const std::string& path) {
  return to_json(Opened{name, text, dirty, document_id(path)}).dump();
}

// sha256sum's digest of the bytes of `text`, as an independent check of the identity.
std::string sha256sum(const ScratchDir& dir, const std::string& text) {
  // The text reaches the tool through a file, so its bytes need no shell quoting.
  write_file(dir / "digest-input", text);
  std::string command = "sha256sum '" + (dir / "digest-input") + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // Holds the 64 hex digits and a final zero left by the initializer, since fread adds none.
  char digest[65] = {};
  EXPECT_EQ(std::fread(digest, 1, 64, pipe), 64u);
  pclose(pipe);
  return digest;
}

TEST(Opened, JsonKeepsItsKeyOrderAndNullIdentityForADraft) {
  EXPECT_EQ(to_json(picked_document(Document{})).dump(),
            R"({"name":"Untitled.md","text":"","dirty":false,"document_id":null})");
  // The fields are the current text, the saved text and the path. "a\r\nb" differs from "a\r\n",
  // so the document is dirty, and the page gets "a\nb" with LF only. The name shows U+FFFD for the
  // byte 0xff, but the identity is still taken from the path's raw bytes.
  Document edited{"a\r\nb", "a\r\n", std::string("/srv/notes/Plan \xff.md")};
  EXPECT_EQ(to_json(picked_document(edited)).dump(),
            "{\"name\":\"Plan \xEF\xBF\xBD.md\",\"text\":\"a\\nb\",\"dirty\":true,\"document_id\":\"" +
                document_id("/srv/notes/Plan \xff.md") + "\"}");
}

TEST(DocumentCommands, OversizedTextIsRefusedBeforeAnyDialog) {
  Commands commands;
  // 10 MiB is 10,485,760 bytes, so this text is one byte too long. Save as would always ask for a
  // name; the empty request list shows that the size is checked first.
  EXPECT_EQ(commands.save(std::string(10'485'761, 'a'), true),
            failed("Files larger than 10 MiB are not supported yet."));
  EXPECT_TRUE(commands.dialogs->requests().empty());
}

TEST(DocumentCommands, CancelledDialogsChangeNothing) {
  ScratchDir dir;
  write_file(dir / "kept.md", "kept");
  Commands commands;
  commands.dialogs->choose(dir / "kept.md");
  ASSERT_TRUE(commands.open().ok);

  commands.dialogs->cancel();
  EXPECT_EQ(commands.open(), ok("null"));
  commands.dialogs->cancel();
  EXPECT_EQ(commands.save("edited", true), ok("null"));
  // The text "edited" never reached the document, because a save applies the edit only after a
  // destination is chosen.
  EXPECT_EQ(commands.document().text, "kept");
  EXPECT_FALSE(commands.document().dirty());

  // A draft always asks; the suggestion stays "Untitled.md" for Save as of a named file too.
  commands.run(new_document, "new_document");
  commands.dialogs->cancel();
  // saveAs is false, but a draft has no path to save to and so needs the dialog.
  EXPECT_EQ(commands.save("draft", false), ok("null"));
  EXPECT_EQ(commands.document().path, std::nullopt);
  EXPECT_EQ(commands.document().text, "");

  auto requests = commands.dialogs->requests();
  // The four requests are the first open, the cancelled open, the cancelled Save as and the
  // draft's save, which puts the two save dialogs at indexes 2 and 3.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].kind, DialogKind::pick_file);
  EXPECT_EQ(requests[0].filter->name, "Markdown");
  EXPECT_EQ(requests[0].filter->extensions, (std::vector<std::string>{"md", "markdown", "mdown", "txt"}));
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(requests[i].kind, DialogKind::save_file);
    EXPECT_EQ(requests[i].suggested_name, "Untitled.md");
    EXPECT_EQ(requests[i].filter->name, "Markdown");
    EXPECT_EQ(requests[i].filter->extensions, std::vector<std::string>{"md"});
  }
}

TEST(DocumentCommands, CrlfFileRoundTripsThroughTheEditorsLf) {
  ScratchDir dir;
  const std::string path = dir / "notes.md";
  write_file(path, "a\r\nb\r\n");
  Commands commands;
  commands.dialogs->choose(path);
  // The page sees LF only, and the changed line endings alone do not make the document dirty.
  EXPECT_EQ(commands.open(), ok(opened_json("notes.md", "a\nb\n", false, path)));

  // The editor sends LF back; the document still knows the file used CRLF and writes the new third
  // line that way too.
  EXPECT_EQ(commands.save("a\nb\nc\n", false), ok(opened_json("notes.md", "a\nb\nc\n", false, path)));
  EXPECT_EQ(file_bytes(path), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(commands.dialogs->requests().size(), 1u);  // saving its own file asks nothing
  // The program's own write counts as the known state of the file, not as an outside change.
  EXPECT_EQ(commands.changed(), ok("false"));
}

TEST(DocumentCommands, ConflictKeepsTheEditsDirtyUntilReload) {
  ScratchDir dir;
  const std::string path = dir / "shared.md";
  write_file(path, "mine");
  Commands commands;
  commands.dialogs->choose(path);
  ASSERT_TRUE(commands.open().ok);
  // Written behind the program's back, so the file no longer matches what was opened.
  write_file(path, "theirs");

  EXPECT_EQ(commands.save("mine, edited", false),
            failed("The file changed outside Quorvalex. Use Save as to keep your draft."));
  EXPECT_EQ(file_bytes(path), "theirs");
  // The edit is applied before the save is tried, so the refused save leaves the new text in
  // place. saved_text is still "mine", and that difference is what keeps the document dirty.
  Document kept = commands.document();
  EXPECT_EQ(kept.text, "mine, edited");
  EXPECT_EQ(kept.saved_text, "mine");
  EXPECT_TRUE(kept.dirty());
  EXPECT_EQ(commands.changed(), ok("true"));

  // Reloading drops the edit and takes the file's content as the new saved state, after which no
  // outside change is reported.
  EXPECT_EQ(commands.reload(), ok(opened_json("shared.md", "theirs", false, path)));
  EXPECT_EQ(commands.changed(), ok("false"));
}

TEST(DocumentCommands, SaveAsBindsTheNewFileAndADraftCannotReload) {
  ScratchDir dir;
  Commands commands;
  EXPECT_EQ(commands.reload(), failed("Save this draft before reloading from disk."));
  // A draft has no file that could change, so this is a plain false and not an error.
  EXPECT_EQ(commands.changed(), ok("false"));

  commands.dialogs->choose(dir / "first.md");
  EXPECT_EQ(commands.save("one", false), ok(opened_json("first.md", "one", false, dir / "first.md")));
  // Save as moves the document to the new path; first.md keeps what the earlier save wrote.
  commands.dialogs->choose(dir / "second.md");
  EXPECT_EQ(commands.save("two", true), ok(opened_json("second.md", "two", false, dir / "second.md")));
  EXPECT_EQ(file_bytes(dir / "first.md"), "one");
  EXPECT_EQ(file_bytes(dir / "second.md"), "two");
  EXPECT_EQ(commands.document().path, dir / "second.md");

  // A failed save of a draft keeps it a draft, holding the edited text.
  commands.run(new_document, "new_document");
  // The folder does not exist, so the write fails after the edit was applied. The path is bound
  // only by a successful save.
  commands.dialogs->choose(dir / "missing-folder/x.md");
  EXPECT_FALSE(commands.save("lost?", false).ok);
  EXPECT_EQ(commands.document().path, std::nullopt);
  EXPECT_EQ(commands.document().text, "lost?");
}

TEST(DocumentCommands, SymbolicLinkOpensUnderItsTargetsNameAndIdentity) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  write_file(dir / "real/target.md", "x");
  std::filesystem::create_symlink(dir / "real/target.md", dir / "link.md");
  // The scratch folder may itself lie behind a link, so the whole path is resolved and not just
  // link.md.
  const std::string canonical = std::filesystem::canonical(dir / "real/target.md").string();

  Commands commands;
  commands.dialogs->choose(dir / "link.md");
  auto answer = commands.open();
  ASSERT_TRUE(answer.ok) << answer.text;
  auto opened = nlohmann::json::parse(answer.text);
  EXPECT_EQ(opened["name"], "target.md");
  // The identity is the SHA-256 of the resolved path's text, not of the file's content, so the
  // link and its target share one.
  EXPECT_EQ(opened["document_id"], sha256sum(dir, canonical));
  EXPECT_EQ(commands.document().path, canonical);
}

TEST(DocumentCommands, AFailedReadKeepsTheCurrentDocument) {
  ScratchDir dir;
  write_file(dir / "good.md", "good");
  write_file(dir / "bad.md", "a\xff");
  Commands commands;
  commands.dialogs->choose(dir / "good.md");
  ASSERT_TRUE(commands.open().ok);
  commands.dialogs->choose(dir / "bad.md");
  // The letter at index 0 is valid and the byte 0xff at index 1 is not. The file is read before
  // the session is touched, so good.md stays open.
  EXPECT_EQ(commands.open(), failed("invalid utf-8 sequence of 1 bytes from index 1"));
  EXPECT_EQ(commands.document().text, "good");
}

TEST(DocumentCommands, APoisonedSessionRefusesEveryCommand) {
  ScratchDir dir;
  write_file(dir / "any.md", "any");
  Commands commands;
  try {
    // Released by the exception while still held, which poisons the session for later commands.
    auto document = commands.fake.services.states.get<Session>().lock();
    throw std::runtime_error("fault inside");
  } catch (const std::runtime_error&) {
  }
  commands.dialogs->choose(dir / "any.md");  // read by open_document, then discarded
  const Answer poisoned = failed("poisoned lock: another task failed inside");
  // This command tries the lock without waiting, so it must tell a poisoned lock from a busy one;
  // the others meet the poison in a blocking lock.
  EXPECT_EQ(commands.run(new_document, "new_document"), poisoned);
  EXPECT_EQ(commands.open(), poisoned);
  EXPECT_EQ(commands.save("text", true), poisoned);
  EXPECT_EQ(commands.reload(), poisoned);
  EXPECT_EQ(commands.changed(), poisoned);
}

// A dialog service that cannot show anything.
class NoDialogs final : public quorvalex_platform::dialogs::FileDialogs {
 public:
  // Throws where a cancelled dialog would return nothing, so the job fails instead of answering
  // null.
  std::optional<std::vector<std::filesystem::path>> show(const quorvalex_platform::dialogs::DialogRequest&) override {
    throw DialogUnavailable("no display");
  }
};

TEST(DocumentCommands, AJobThatFailsAnswersTheRuntimeSentenceAndLeavesTheSessionUsable) {
  Commands commands;
  commands.fake.services.dialogs = std::make_shared<NoDialogs>();
  // The save already holds the session when the dialog throws. It has to release the lock before
  // the exception leaves, or the last call here would report poisoning instead of "false".
  EXPECT_EQ(commands.save("draft", false), failed(kJobFailed));
  EXPECT_EQ(commands.open(), failed(kJobFailed));
  EXPECT_EQ(commands.changed(), ok("false"));
}

// new_document while a save dialog holds the document: it must answer after
// the dialog closes, without holding up the UI thread (the test's thread,
// which runs the default main context).
class NewDuringSaveDialog : public ::testing::TestWithParam<ScriptedFileDialogs::Road> {};

// Runs ready work of the default main context without blocking, pausing a millisecond between
// rounds. It gives up silently after ten seconds, so callers check the condition again afterwards.
void serve_ui_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

TEST_P(NewDuringSaveDialog, WaitsForTheDialogWhileTheUiThreadServesOtherWork) {
  // Owning the default context makes work posted to the UI thread run here, inside serve_ui_until.
  ASSERT_TRUE(g_main_context_acquire(nullptr));  // this thread is the UI thread
  ScratchDir dir;
  Commands commands(GetParam());
  auto save = commands.start(save_document, "save_document", {{"text", "saved first"}, {"saveAs", false}});
  // When the dialog belongs on the UI thread, it can appear only while this thread serves the
  // context. Waiting for it also makes sure the save already holds the session.
  serve_ui_until([&] { return commands.dialogs->showing(); });
  ASSERT_TRUE(commands.dialogs->showing());

  // Should new_document block this thread, the watchdog closes the dialog so the test ends.
  std::atomic<bool> returned = false;
  // Waits up to 500 times 10 ms, about five seconds, for new_document to return. The flag is
  // atomic because two threads use it.
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !returned; ++i) g_usleep(10'000);
    if (!returned) commands.dialogs->cancel();
  });
  auto fresh = commands.start(new_document, "new_document");
  returned = true;
  watchdog.join();
  // An open dialog shows that the watchdog did not have to step in.
  ASSERT_TRUE(commands.dialogs->showing()) << "new_document blocked the UI thread";
  // The session is still held by the save, so the answer has to wait on a pool thread.
  EXPECT_FALSE(fresh->now()) << "new_document answered while the save dialog was open";

  bool other_work_ran = false;
  // The callback writes to a local variable, so it has to run before the test ends; serving the
  // context below gives it that chance.
  g_idle_add_once([](gpointer flag) { *static_cast<bool*>(flag) = true; }, &other_work_ran);
  serve_ui_until([&] { return other_work_ran; });
  EXPECT_TRUE(other_work_ran);
  EXPECT_FALSE(fresh->now());

  // Choosing a name lets the save write the file and release the session, and only then can the
  // waiting new_document empty it.
  commands.dialogs->choose(dir / "first.md");
  serve_ui_until([&] { return save->now() && fresh->now(); });
  auto saved = save->now();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->ok) << saved->text;
  EXPECT_EQ(file_bytes(dir / "first.md"), "saved first");
  EXPECT_EQ(fresh->now(), ok("null"));
  // The save had bound first.md, so a missing path shows that the emptying came last.
  EXPECT_EQ(commands.document().path, std::nullopt);
  g_main_context_release(nullptr);
}

// Runs once with the dialog on a pool thread and once on the UI thread; in the second case a
// blocked UI thread would keep the dialog from ever being answered.
INSTANTIATE_TEST_SUITE_P(BothDialogRoads, NewDuringSaveDialog,
                         ::testing::Values(ScriptedFileDialogs::Road::pool_thread,
                                           ScriptedFileDialogs::Road::ui_thread),
                         [](const auto& info) {
                           return info.param == ScriptedFileDialogs::Road::pool_thread ? "PortalOnPoolThread"
                                                                                       : "ChooserOnUiThread";
                         });

}  // namespace
