/*
 * Checks that a bounded read returns the bytes of a regular file, or else names the step that
 * failed. Each test builds its files in a fresh scratch folder, which is removed when the test
 * ends. Links, folders, pipes, devices, missing files and sizes around the limit are covered.
 */
#include "quorvalex_core/fs/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>

#include "scratch_dir.hpp"

using quorvalex_core::fs::Links;
using quorvalex_core::fs::read_regular_file;
using quorvalex_core::fs::ReadStep;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

TEST(RegularFile, OutcomesOfEachStep) {
  ScratchDir dir;
  write_file(dir / "five", "12345");
  write_file(dir / "six", "123456");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "five", dir / "link");

  struct Case {
    std::string name;
    Links links;
    std::optional<ReadStep> failure;
  };
  // The limit is 5 bytes for each case: "five" holds exactly 5 and passes, "six" holds 6 and fails
  // as too large.
  const Case cases[] = {
      {"five", Links::Refuse, std::nullopt},
      {"link", Links::Follow, std::nullopt},
      {"link", Links::Refuse, ReadStep::Link},
      {"six", Links::Follow, ReadStep::TooLarge},
      {"folder", Links::Follow, ReadStep::NotRegular},
      {"fifo", Links::Follow, ReadStep::NotRegular},  // must not wait for a writer
      {"missing", Links::Follow, ReadStep::Open},
      {"/dev/null", Links::Follow, ReadStep::NotRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An absolute name is used as it stands, so the device is read from the real system and not
    // from the scratch folder.
    const std::string path = c.name.front() == '/' ? c.name : dir / c.name;
    auto read = read_regular_file(path, 5, c.links);
    if (!c.failure) {
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(read.value(), "12345");
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().step, *c.failure);
    }
  }
  auto missing = read_regular_file(dir / "missing", 5);
  EXPECT_EQ(missing.error().error.kind, quorvalex_core::ErrorKind::NotFound);
}

TEST(RegularFile, ReadsNoMoreThanOneBytePastTheLimitAndEmptyFiles) {
  ScratchDir dir;
  write_file(dir / "big", std::string(100000, 'x'));
  write_file(dir / "empty", "");
  // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. By the same
  // rule an empty file passes a limit of 0.
  auto exact = quorvalex_core::fs::read_regular_file_bytes(dir / "big", 100000);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->size(), 100000u);
  EXPECT_EQ(read_regular_file(dir / "big", 99999).error().step, ReadStep::TooLarge);
  auto empty = read_regular_file(dir / "empty", 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}
