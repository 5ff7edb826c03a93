/*
 * Saves real files in a scratch directory and checks both sides of the result: the bytes, mode and
 * leftover temporary files on disk, and the path, text and saved_text in memory. A test starts
 * either from an unsaved draft or from a file it wrote and opened, so that saves to a new name, to
 * the document's own file and to another location are covered. Refused saves are checked for what
 * they leave untouched as well as for their message. Tests that alter process-wide state run in a
 * child and hand back 0 for success.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "quorvalex_core/document.hpp"
#include "quorvalex_core/paths.hpp"
#include "scratch_dir.hpp"

using quorvalex_core::ErrorKind;
using quorvalex_core::document::Document;
using quorvalex_core::document::kTextLimit;
using quorvalex_test::file_bytes;
using quorvalex_test::in_child;
using quorvalex_test::mode_of;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

namespace {

// The path must exist, because std::filesystem::canonical throws otherwise; callers therefore
// evaluate it only after a save has succeeded.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// Yields a document with text but no path, the state in which a first save has to create and bind
// a file.
Document draft(const std::string& text) {
  Document document;
  document.edit(text);
  return document;
}

// Uses EXPECT because the fatal ASSERT macros work only in functions that return void.
Document opened(const std::string& path) {
  auto document = Document::open(path);
  EXPECT_TRUE(document.ok()) << document.error().message;
  return std::move(document).value();
}

}  // namespace

TEST(DocumentSave, NewFileIs0600WhateverTheUmaskAndBindsTheCanonicalPath) {
  ScratchDir dir;
  for (mode_t mask : {mode_t(077), mode_t(022)}) {
    const std::string name = "new-" + std::to_string(mask) + ".md";
    // The umask belongs to the whole process, so it is changed in the child to keep it from
    // leaking into later tests.
    EXPECT_EQ(in_child([&] {
                umask(mask);
                Document document = draft("hello\n");
                auto saved = document.save(dir / name);
                // The order of the && chain matters: the canonical path can only be computed once
                // the save has put the file there.
                return saved.ok() && document.path == canonical(dir / name) && !document.dirty() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(mode_of(dir / name), 0600u) << "umask " << std::oct << mask;
    EXPECT_EQ(file_bytes(dir / name), "hello\n");
  }
  EXPECT_TRUE(dir.temp_files().empty());
}

TEST(DocumentSave, ReplacingKeepsPermissionsAndLineEndings) {
  ScratchDir dir;
  write_file(dir / "doc.md", "a\r\nb");
  // Sets a mode other than the 0600 given to new files, so a save that dropped the old permissions
  // would show up below.
  ASSERT_EQ(chmod((dir / "doc.md").c_str(), 0644), 0);
  Document document = opened(dir / "doc.md");
  // The edit arrives with bare LF, as from an editor. Since the opened file uses CRLF, both breaks
  // are written as CRLF, including the new one before "c".
  document.edit("a\nb\nc");
  ASSERT_TRUE(document.save(dir / "doc.md").ok());
  EXPECT_EQ(mode_of(dir / "doc.md"), 0644u);
  EXPECT_EQ(file_bytes(dir / "doc.md"), "a\r\nb\r\nc");
  EXPECT_EQ(document.saved_text, "a\r\nb\r\nc");
  EXPECT_FALSE(document.dirty());
  EXPECT_FALSE(document.changed_on_disk());
}

TEST(DocumentSave, SizeLimitIsCheckedBeforeAnythingIsCreated) {
  ScratchDir dir;
  // Exactly kTextLimit bytes must pass and one more must fail, which pins the limit as inclusive.
  Document exact = draft(std::string(kTextLimit, 'x'));
  EXPECT_TRUE(exact.save(dir / "exact.md").ok());
  Document over = draft(std::string(kTextLimit + 1, 'x'));
  auto refused = over.save(dir / "over.md");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Files larger than 10 MiB are not supported yet.");
  EXPECT_FALSE(std::filesystem::exists(dir / "over.md"));
  EXPECT_TRUE(dir.temp_files().empty());
}

TEST(DocumentSave, ConflictKeepsTheOtherProgramsContent) {
  ScratchDir dir;
  write_file(dir / "doc.md", "mine");
  Document document = opened(dir / "doc.md");
  // Rewrites the file behind the document's back, so the disk holds "theirs" while saved_text
  // still holds "mine".
  write_file(dir / "doc.md", "theirs");
  document.edit("my edit");

  // The second spelling differs as a string but names the same file, so comparing path text alone
  // would miss the conflict.
  for (const std::string& route : {dir / "doc.md", dir / "./doc.md"}) {  // Save and a Save as to the same file
    auto refused = document.save(route);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "The file changed outside Quorvalex. Use Save as to keep your draft.");
  }
  EXPECT_EQ(file_bytes(dir / "doc.md"), "theirs");
  EXPECT_TRUE(dir.temp_files().empty());
  // A refused save must leave the remembered disk content alone. If it moved on to "theirs", a
  // second attempt would no longer see a conflict and would overwrite the other program's work.
  EXPECT_EQ(document.saved_text, "mine");
  EXPECT_EQ(document.text, "my edit");

  // A different destination is not subject to the conflict, and success rebinds the document to
  // the copy.
  ASSERT_TRUE(document.save(dir / "copy.md").ok());
  EXPECT_EQ(file_bytes(dir / "copy.md"), "my edit");
  EXPECT_EQ(document.path, canonical(dir / "copy.md"));
}

TEST(DocumentSave, OwnFileDeletedFailsWithNotFoundUnlessSavedElsewhere) {
  ScratchDir dir;
  write_file(dir / "doc.md", "text");
  Document document = opened(dir / "doc.md");
  std::filesystem::remove(dir / "doc.md");
  // Saving to the document's own path must not quietly recreate a deleted file; the caller gets
  // ENOENT, and the same document can still be saved under another name.
  auto refused = document.save(dir / "doc.md");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), quorvalex_core::os_error(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(dir / "doc.md"));
  EXPECT_TRUE(document.save(dir / "elsewhere.md").ok());
}

TEST(DocumentSave, SymbolicLinkDestinationIsRefusedAndNothingChanges) {
  ScratchDir dir;
  write_file(dir / "target.md", "target");
  std::filesystem::create_symlink(dir / "target.md", dir / "link.md");
  Document document = draft("new");
  auto refused = document.save(dir / "link.md");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Saving through a symbolic link is not supported. Choose another location.");
  // Checks the link itself as well as its target: a rename over link.md would leave target.md
  // intact but turn the link into a regular file.
  EXPECT_TRUE(quorvalex_test::is_symlink(dir / "link.md"));
  EXPECT_EQ(file_bytes(dir / "target.md"), "target");
  EXPECT_TRUE(dir.temp_files().empty());
  // A draft whose save fails stays a draft, with no path bound.
  EXPECT_FALSE(document.path);
}

TEST(DocumentSave, LinkedFolderWorksAndBindsTheResolvedLocation) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  // Here the link is in the folder part of the path, not the final name, which is the difference
  // from the refused case above.
  std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
  Document document = draft("via link");
  ASSERT_TRUE(document.save(dir / "linked/doc.md").ok());
  EXPECT_EQ(file_bytes(dir / "real/doc.md"), "via link");
  EXPECT_EQ(document.path, canonical(dir / "real/doc.md"));
  // The own-file test recognises the same file through the linked route.
  document.edit("again");
  // The document is now bound to real/doc.md, so this route matches only after the folder link is
  // resolved.
  ASSERT_TRUE(document.save(dir / "linked/doc.md").ok());
  EXPECT_EQ(file_bytes(dir / "real/doc.md"), "again");
}

TEST(DocumentSave, HardLinkedOtherNameKeepsTheOldContent) {
  ScratchDir dir;
  write_file(dir / "doc.md", "old");
  // Both names share one inode at this point. Saving puts a new file in place of doc.md instead of
  // writing into the old one, so other.md keeps the old inode and its content.
  ASSERT_EQ(link((dir / "doc.md").c_str(), (dir / "other.md").c_str()), 0);
  Document document = opened(dir / "doc.md");
  document.edit("new");
  ASSERT_TRUE(document.save(dir / "doc.md").ok());
  EXPECT_EQ(file_bytes(dir / "doc.md"), "new");
  EXPECT_EQ(file_bytes(dir / "other.md"), "old");
}

TEST(DocumentSave, NameChecksAndBareNamesUseTheWorkingFolder) {
  ScratchDir dir;
  Document document = draft("x");
  write_file(dir / "plain", "");
  // No metadata (a file is no folder) and no final name to join.
  auto nameless = document.save(dir / "plain/..");
  ASSERT_FALSE(nameless.ok());
  EXPECT_EQ(nameless.error().message, "Choose a file name.");
  EXPECT_EQ(nameless.error().kind, ErrorKind::Other);
  std::filesystem::create_directory(dir / "sub");
  // An existing folder is a destination with metadata: the rename onto it fails.
  EXPECT_EQ(document.save(dir / "sub").error().kind, ErrorKind::IsADirectory);
  // A missing parent folder is reported, not created.
  EXPECT_EQ(document.save(dir / "missing/doc.md").error().kind, ErrorKind::NotFound);

  EXPECT_EQ(in_child([&] {
              // The working directory is process-wide, hence the child. The value 2 tells a failed
              // chdir apart from a failed check, which gives 1.
              if (chdir(dir.path().c_str()) != 0) return 2;
              Document bare = draft("bare");
              return bare.save("bare.md").ok() && bare.path == canonical(dir / "bare.md") ? 0 : 1;
            }),
            0);
  EXPECT_EQ(file_bytes(dir / "bare.md"), "bare");
  EXPECT_TRUE(dir.temp_files().empty());
  // The refused save onto the folder must not have dropped a file inside it either.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
}

TEST(DocumentSave, WriteFailureNamesTheTemporaryFileAndKeepsTheOldFile) {
  ScratchDir dir;
  write_file(dir / "doc.md", "old content");
  EXPECT_EQ(in_child([&] {
              Document document = opened(dir / "doc.md");
              document.edit(std::string(64 * 1024, 'n'));
              // Set after opening and editing, so that only the save meets the limit: 65536 bytes
              // cannot fit in 4096, and the write fails with EFBIG partway.
              quorvalex_test::limit_file_size(4096);
              auto failed = document.save(dir / "doc.md");
              // Only the start of the temporary name is fixed, so the message is matched by this
              // prefix and by its closing quote.
              const std::string prefix =
                  quorvalex_core::os_error(EFBIG).message + " at path \"" + dir.path() + "/.tmp";
              const bool worded = !failed.ok() && failed.error().kind == ErrorKind::FileTooLarge &&
                                  failed.error().message.rfind(prefix, 0) == 0 &&
                                  failed.error().message.back() == '"';
              // The failure must leave the edit unsaved in memory, so the user can try again.
              const bool unchanged = document.saved_text == "old content" && document.dirty();
              return worded && unchanged ? 0 : 1;
            }),
            0);
  EXPECT_EQ(file_bytes(dir / "doc.md"), "old content");
  EXPECT_TRUE(dir.temp_files().empty());
}
