/*
 * Covers the reading side of Document: opening, line-ending handling in edit and editor_text,
 * detecting changes on disk, and reloading. Files are prepared in a scratch directory, opened, and
 * then compared through text, saved_text and path, while the line-ending cases set those fields
 * directly and need no disk. The tables run one sequence of steps over many inputs, with
 * SCOPED_TRACE naming the case that failed.
 */
#include "quorvalex_core/document.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratch_dir.hpp"

using quorvalex_core::ErrorKind;
using quorvalex_core::document::Document;
using quorvalex_core::document::kTextLimit;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

namespace {

// Turns success into the word "opened", so a file that opens unexpectedly shows as a plain text
// mismatch instead of an access to an error that is not there.
std::string open_error(const std::string& path) {
  auto document = Document::open(path);
  return document.ok() ? "opened" : document.error().message;
}

}  // namespace

TEST(Document, SizeLimitIsInclusive) {
  using quorvalex_core::document::validate_text_size;
  // Tests the check on a bare number first; the files below then show that open applies the same
  // boundary.
  EXPECT_TRUE(validate_text_size(kTextLimit).ok());
  EXPECT_EQ(validate_text_size(kTextLimit + 1).error().message,
            "Files larger than 10 MiB are not supported yet.");

  ScratchDir dir;
  write_file(dir / "exact.md", std::string(kTextLimit, 'a'));
  write_file(dir / "over.md", std::string(kTextLimit + 1, 'a'));
  auto exact = Document::open(dir / "exact.md");
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->text.size(), kTextLimit);
  auto over = Document::open(dir / "over.md");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind, ErrorKind::Other);
  EXPECT_EQ(over.error().message, "Files larger than 10 MiB are not supported yet.");
}

TEST(Document, OpenFailuresAndDecoderMessages) {
  ScratchDir dir;
  // The literal is split because a hex escape takes as many hex digits as follow, and "b" is one.
  // FF cannot start a sequence, so the decoder reports one bad byte at index 1, after the valid
  // "a".
  write_file(dir / "bad.md", "a\xFF" "b");
  // C3 announces a two-byte sequence, but the input ends after it. That makes it incomplete at
  // index 2 rather than invalid, which gives the other message.
  write_file(dir / "cut.md", "ab\xC3");
  std::filesystem::create_directory(dir / "folder.md");
  ASSERT_EQ(mkfifo((dir / "pipe.md").c_str(), 0600), 0);

  EXPECT_EQ(open_error(dir / "bad.md"), "invalid utf-8 sequence of 1 bytes from index 1");
  EXPECT_EQ(Document::open(dir / "bad.md").error().kind, ErrorKind::InvalidData);
  EXPECT_EQ(open_error(dir / "cut.md"), "incomplete utf-8 byte sequence from index 2");
  // Neither may block: a FIFO without a writer would hang a plain open().
  EXPECT_EQ(open_error(dir / "folder.md"), "Choose a regular text file.");
  EXPECT_EQ(open_error(dir / "pipe.md"), "Choose a regular text file.");
  // A character device that never reaches end of file, so it has to be turned down by its type.
  EXPECT_EQ(open_error("/dev/zero"), "Choose a regular text file.");
  auto missing = Document::open(dir / "missing.md");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), quorvalex_core::os_error(ENOENT));
}

TEST(Document, OpenBindsTheCanonicalPathAndKeepsTheByteOrderMark) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  // The first three bytes are the UTF-8 byte order mark, a valid three-byte sequence. It must
  // remain in the text, or saving an unedited file would change it.
  write_file(dir / "real/notes.md", "\xEF\xBB\xBFhello");
  std::filesystem::create_symlink(dir / "real/notes.md", dir / "link.md");
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked");

  const std::string canonical = std::filesystem::canonical(dir / "real/notes.md").string();
  // A link to the file, a link in the folder part, and dot segments: all three must bind the same
  // path.
  for (const std::string& route : {dir / "link.md", dir / "linked/notes.md", dir / "real/../real/./notes.md"}) {
    SCOPED_TRACE(route);
    auto document = Document::open(route);
    ASSERT_TRUE(document.ok());
    EXPECT_EQ(document->path, canonical);
    EXPECT_EQ(document->text, "\xEF\xBB\xBFhello");
    EXPECT_EQ(document->saved_text, document->text);
    EXPECT_FALSE(document->dirty());
  }
}

TEST(Document, LineEndingsFollowTheFileAsLastReadOrWritten) {
  // The saved value is loaded into both text and saved_text, editor_sent is passed to edit, and
  // the last two fields are the expected outcome.
  struct Case {
    const char* name;
    std::string saved, editor_sent, text_after;
    bool dirty_after;
  };
  // One CRLF in the saved text is enough to choose CRLF for the whole edit. The mixed case
  // therefore turns "a\r\nb\nc" into "a\r\nb\r\nc" and is dirty although the user typed nothing.
  // With no CRLF in the saved text, as in the LF file and the draft, CRLF from the editor is
  // reduced to LF. A lone CR is not treated as a line ending.
  const Case cases[] = {
      {"crlf file stays crlf", "a\r\nb", "a\nb\nc", "a\r\nb\r\nc", true},
      {"crlf file, same text", "a\r\nb", "a\nb", "a\r\nb", false},
      {"lf file takes lf", "a\nb", "a\r\nb", "a\nb", false},
      {"mixed becomes crlf without an edit", "a\r\nb\nc", "a\nb\nc", "a\r\nb\r\nc", true},
      {"lone cr survives", "a\rb", "a\rb", "a\rb", false},
      {"draft keeps lf", "", "x\r\ny", "x\ny", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document document;
    document.text = c.saved;
    document.saved_text = c.saved;
    document.edit(c.editor_sent);
    EXPECT_EQ(document.text, c.text_after);
    EXPECT_EQ(document.dirty(), c.dirty_after);
  }
  // The reverse direction: the editor receives LF for CRLF, while the lone CR before "c" passes
  // through.
  Document crlf{"a\r\nb\rc", "a\r\nb\rc", std::nullopt};
  EXPECT_EQ(crlf.editor_text(), "a\nb\rc");
}

TEST(Document, ChangedOnDiskComparesTheFileWithWhatWasLastReadAndAnswersTrueOnFailure) {
  // Without a path there is no file to compare with, so a draft reports no change.
  EXPECT_FALSE(Document{}.changed_on_disk());

  // The disturb step receives the path of an already opened file and alters what is there before
  // the check runs.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> disturb;
    bool changed;
  };
  // The rewrite with the same bytes must report no change, so the answer has to rest on content
  // and not on a timestamp. The last entries cannot be read back as a document, and that counts as
  // changed.
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"rewritten with the same bytes", [](const std::string& p) { write_file(p, "same\r\n"); }, false},
      {"rewritten with other bytes", [](const std::string& p) { write_file(p, "other\r\n"); }, true},
      {"deleted", [](const std::string& p) { std::filesystem::remove(p); }, true},
      {"replaced by a folder",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       true},
      {"replaced by a fifo",
       [](const std::string& p) {
         std::filesystem::remove(p);
         // Nobody writes to this FIFO, so a check that opened it in blocking mode would hang the
         // test.
         mkfifo(p.c_str(), 0600);
       },
       true},
      {"grew past the limit", [](const std::string& p) { write_file(p, std::string(kTextLimit + 1, 'x')); }, true},
      {"no longer utf-8", [](const std::string& p) { write_file(p, "same\xFF"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh directory, because the previous one may have left a folder or a FIFO
    // under the same name.
    ScratchDir dir;
    write_file(dir / "doc.md", "same\r\n");
    auto document = Document::open(dir / "doc.md");
    ASSERT_TRUE(document.ok());
    document->edit("unsaved edit");  // edits never count as a change on disk
    c.disturb(dir / "doc.md");
    EXPECT_EQ(document->changed_on_disk(), c.changed);
  }
}

TEST(Document, ReloadReadsAFreshDocumentAndRefusesADraft) {
  Document draft;
  draft.edit("draft");
  auto refused = draft.reload();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Save this draft before reloading from disk.");
  EXPECT_EQ(draft.text, "draft");

  ScratchDir dir;
  write_file(dir / "doc.md", "one");
  write_file(dir / "target.md", "through the link");
  auto document = Document::open(dir / "doc.md");
  ASSERT_TRUE(document.ok());
  // Makes the text differ from both files, so the last check can tell that reload left this
  // document alone.
  document->edit("edited");
  // A file replaced by a link is followed to its target.
  std::filesystem::remove(dir / "doc.md");
  std::filesystem::create_symlink(dir / "target.md", dir / "doc.md");
  // The result is a separate document, bound to the link's target; the caller decides whether to
  // replace the old one, whose edit survives until then.
  auto reloaded = document->reload();
  ASSERT_TRUE(reloaded.ok());
  EXPECT_EQ(reloaded->text, "through the link");
  EXPECT_EQ(reloaded->path, std::filesystem::canonical(dir / "target.md").string());
  EXPECT_EQ(document->text, "edited");
}
