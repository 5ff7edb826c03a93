/*
 * Checks the mapping of system errors and the life of a temporary file: created under a random
 * name, written, then either moved to its final name or removed when its object is destroyed.
 * Settings that belong to the whole process, such as the umask and the file size limit, are
 * changed only in a forked child, which reports through its exit status. Most tests end by looking
 * at the scratch folder for what was left behind.
 */
#include "quorvalex_core/fs/temp_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "quorvalex_core/paths.hpp"
#include "scratch_dir.hpp"

using quorvalex_core::ErrorKind;
using quorvalex_core::fs::TempFile;
using quorvalex_test::file_bytes;
using quorvalex_test::in_child;
using quorvalex_test::mode_of;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

TEST(OsError, SystemTextThenErrorNumberWithTheMappedKind) {
  const auto error = quorvalex_core::os_error(ENOENT);
  EXPECT_EQ(error.message, std::string(std::strerror(ENOENT)) + " (os error 2)");
  EXPECT_EQ(error.kind, ErrorKind::NotFound);
  EXPECT_EQ(error.os_code, ENOENT);
  EXPECT_EQ(quorvalex_core::kind_from_errno(EEXIST), ErrorKind::AlreadyExists);
  EXPECT_EQ(quorvalex_core::kind_from_errno(EPERM), ErrorKind::PermissionDenied);
  EXPECT_EQ(quorvalex_core::kind_from_errno(EFBIG), ErrorKind::FileTooLarge);
  // This errno has no kind of its own, so it shows the fallback.
  EXPECT_EQ(quorvalex_core::kind_from_errno(EOWNERDEAD), ErrorKind::Uncategorized);
}

TEST(TempFile, NamePatternModeAndRemovalWhenNotPersisted) {
  ScratchDir dir;
  std::string path;
  {
    // The inner scope destroys the object before the last check. The path is copied out first
    // because the object is gone by then.
    auto tmp = TempFile::create_in(dir.path());
    ASSERT_TRUE(tmp.ok()) << tmp.error().message;
    path = tmp->path();
    const std::string name(*quorvalex_core::paths::file_name(path));
    EXPECT_TRUE(std::regex_match(name, std::regex("\\.tmp[A-Za-z0-9]{6}")));
    EXPECT_EQ(quorvalex_core::paths::parent(path), dir.path());
    EXPECT_EQ(mode_of(path), 0600u);
    ASSERT_TRUE(tmp->write_all("bytes").ok());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFile, ModeIs0600WhateverTheUmask) {
  ScratchDir dir;
  // The mask 0277 is the telling one: a file opened with 0600 under it would get 0600 & ~0277 =
  // 0400, so the mode cannot come from the open call alone.
  for (mode_t mask : {mode_t(077), mode_t(022), mode_t(0277)}) {
    EXPECT_EQ(in_child([&] {
                umask(mask);
                auto tmp = TempFile::create_in(dir.path());
                // A failed expectation in the child would not be counted by the parent, so the
                // outcome is returned as 0 or 1.
                return tmp.ok() && quorvalex_test::mode_of(tmp->path()) == 0600 ? 0 : 1;
              }),
              0)
        << "umask " << std::oct << mask;
  }
}

TEST(TempFile, RelativeFolderGivesAnAbsolutePath) {
  ScratchDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto tmp = TempFile::create_in(".");
  // The working folder is restored before the first assertion, so a failure cannot leave the
  // process inside a folder about to be removed.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(tmp.ok());
  EXPECT_TRUE(quorvalex_core::paths::is_absolute(tmp->path()));
  EXPECT_EQ(dir.temp_files().size(), 1u);
}

TEST(TempFile, CollisionsRetryThenGiveUpWithTheFolder) {
  ScratchDir dir;
  write_file(dir / ".tmpTAKEN0", "");
  int calls = 0;
  // The first name collides with the file written above and the second is free, so creation
  // succeeds on the second call.
  auto retried = TempFile::create_in(dir.path(), [&] { return ++calls == 1 ? "TAKEN0" : "fresh1"; });
  ASSERT_TRUE(retried.ok());
  EXPECT_EQ(retried->path(), dir / ".tmpfresh1");

  calls = 0;
  auto exhausted = TempFile::create_in(dir.path(), [&] { ++calls; return std::string("TAKEN0"); });
  ASSERT_FALSE(exhausted.ok());
  // A generator that always returns a taken name is called 65536 times before creation gives up.
  // The error then names the folder, not the last file tried.
  EXPECT_EQ(calls, 65536);
  EXPECT_EQ(exhausted.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(exhausted.error().message, "too many temporary files exist at path \"" + dir.path() + "\"");
}

TEST(TempFile, CreateFailureNamesTheTemporaryPath) {
  ScratchDir dir;
  write_file(dir / "plain", "");
  // A regular file stands where the folder should be, which gives ENOTDIR. The fixed random part
  // makes the full path in the message predictable.
  auto tmp = TempFile::create_in(dir / "plain", [] { return std::string("abc123"); });
  ASSERT_FALSE(tmp.ok());
  EXPECT_EQ(tmp.error().kind, ErrorKind::NotADirectory);
  EXPECT_EQ(tmp.error().message, quorvalex_core::os_error(ENOTDIR).message + " at path \"" +
                                     dir.path() + "/plain/.tmpabc123\"");
}

TEST(TempFile, WriteFailureNamesTheTemporaryPath) {
  ScratchDir dir;
  EXPECT_EQ(in_child([&] {
              // The text is 20 bytes long and the limit is 4, so the write must fail with EFBIG.
              // Exit status 2 means creation failed, 1 a wrong result.
              quorvalex_test::limit_file_size(4);
              auto tmp = TempFile::create_in(dir.path());
              if (!tmp.ok()) return 2;
              auto written = tmp->write_all("more than four bytes");
              const std::string expected = quorvalex_core::os_error(EFBIG).message + " at path " +
                                           quorvalex_core::paths::quoted(tmp->path());
              return !written.ok() && written.error().message == expected &&
                             written.error().kind == ErrorKind::FileTooLarge
                         ? 0
                         : 1;
            }),
            0);
  // The child's object is destroyed when the lambda returns, before the child exits, so the partly
  // written file must be gone.
  EXPECT_TRUE(dir.temp_files().empty());
}

TEST(TempFile, PersistReplacesAndNoReplaceRefusesEveryExistingName) {
  ScratchDir dir;
  write_file(dir / "target", "old");
  {
    auto tmp = TempFile::create_in(dir.path());
    ASSERT_TRUE(tmp->write_all("new").ok());
    // The object is destroyed right after the move, and the target must survive that: removal
    // applies only to a file that was not persisted.
    ASSERT_TRUE(tmp->persist(dir / "target").ok());
  }
  EXPECT_EQ(file_bytes(dir / "target"), "new");

  std::filesystem::create_directory(dir / "folder");
  // The link's target does not exist, so a check that follows links would take the name for free.
  // The link itself must count as taken.
  std::filesystem::create_symlink(dir / "missing", dir / "dangling");
  for (const char* taken : {"target", "folder", "dangling"}) {
    SCOPED_TRACE(taken);
    auto tmp = TempFile::create_in(dir.path());
    ASSERT_TRUE(tmp->write_all("other").ok());
    auto moved = tmp->persist_noreplace(dir / taken);
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().kind, ErrorKind::AlreadyExists);
  }
  // The refused moves must leave the old content in place, and their temporary files must go with
  // their objects.
  EXPECT_EQ(file_bytes(dir / "target"), "new");
  EXPECT_TRUE(dir.temp_files().empty());

  auto tmp = TempFile::create_in(dir.path());
  ASSERT_TRUE(tmp->write_all("fresh").ok());
  ASSERT_TRUE(tmp->persist_noreplace(dir / "fresh").ok());
  // Closing after a successful move must not remove the file at its new name.
  tmp->close();
  EXPECT_EQ(file_bytes(dir / "fresh"), "fresh");
  EXPECT_TRUE(dir.temp_files().empty());
}
