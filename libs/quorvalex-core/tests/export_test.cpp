/*
 * Checks that write_new creates an output file in full or not at all, and does not replace an
 * existing entry. The tests cover the size boundary, names that are already taken, and two threads
 * competing for one name, looking each time at what remains in the directory.
 */
#include "quorvalex_core/export.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "scratch_dir.hpp"

using quorvalex_core::ErrorKind;
using quorvalex_core::exporting::kOutputLimit;
using quorvalex_core::exporting::write_new;
using quorvalex_test::file_bytes;
using quorvalex_test::ScratchDir;

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(Export, OutputLimitIsInclusiveAndCheckedBeforeAnythingIsCreated) {
  ScratchDir dir;
  std::vector<std::uint8_t> bytes(kOutputLimit, 'p');
  ASSERT_TRUE(write_new(dir / "exact.pdf", bytes).ok());
  EXPECT_EQ(std::filesystem::file_size(dir / "exact.pdf"), kOutputLimit);
  EXPECT_EQ(quorvalex_test::mode_of(dir / "exact.pdf"), 0600u);

  // One byte past the limit, reusing the buffer that was just accepted.
  bytes.push_back('p');
  auto refused = write_new(dir / "over.pdf", bytes);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Export exceeds the 16 MiB output limit.");
  EXPECT_EQ(refused.error().kind, ErrorKind::Other);
  EXPECT_EQ(dir.entries_starting_with(""), std::vector<std::string>{"exact.pdf"});
}

TEST(Export, AnExistingNameIsNeverReplaced) {
  ScratchDir dir;
  quorvalex_test::write_file(dir / "taken.md", "keep me");
  std::filesystem::create_directory(dir / "folder.md");
  // A file and a folder must give the same EEXIST, so callers can treat every taken name alike.
  for (const char* name : {"taken.md", "folder.md"}) {
    SCOPED_TRACE(name);
    auto refused = write_new(dir / name, bytes_of("new"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), quorvalex_core::os_error(EEXIST));
    EXPECT_EQ(refused.error().kind, ErrorKind::AlreadyExists);
  }
  EXPECT_EQ(file_bytes(dir / "taken.md"), "keep me");
  EXPECT_TRUE(dir.temp_files().empty());
  EXPECT_EQ(write_new(dir / "missing/out.md", bytes_of("x")).error().kind, ErrorKind::NotFound);
}

TEST(Export, TwoWritersRacingForOneNameExactlyOneWins) {
  // The threads may not overlap in a given round, so the race is repeated, each time in an empty
  // directory.
  for (int round = 0; round < 20; ++round) {
    ScratchDir dir;
    std::atomic<bool> go{false};
    std::atomic<int> wins{0}, taken{0};
    auto writer = [&](char fill) {
      // Both threads spin here until released, which brings their calls close together.
      while (!go) {
      }
      // Each writer uses a single fill character, so a file mixed from both would match neither
      // expected string.
      auto result = write_new(dir / "out.md", std::vector<std::uint8_t>(4096, fill));
      if (result.ok()) ++wins;
      else if (result.error().kind == ErrorKind::AlreadyExists) ++taken;
    };
    std::thread first(writer, 'a'), second(writer, 'b');
    go = true;
    first.join();
    second.join();
    // The fatal checks come after both joins, since destroying a std::thread that is still
    // joinable ends the program.
    ASSERT_EQ(wins, 1);
    ASSERT_EQ(taken, 1);
    const std::string content = file_bytes(dir / "out.md");
    EXPECT_TRUE(content == std::string(4096, 'a') || content == std::string(4096, 'b'));
    EXPECT_TRUE(dir.temp_files().empty());
  }
}
