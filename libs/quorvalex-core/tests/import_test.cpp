/*
 * Tests the two readers that load files for import: read_conversion, which has its own size limit
 * for each kind of extension, and read_bounded, which takes the extensions and limit from the
 * caller. Both return the raw bytes or a message for the user, and both turn away symbolic links.
 * Sizes are tested at the limit and one byte above it.
 */
#include "quorvalex_core/import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratch_dir.hpp"

using quorvalex_core::import::read_bounded;
using quorvalex_core::import::read_conversion;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

TEST(Import, ConversionLimitsByExtension) {
  ScratchDir dir;
  // A null failure means the read must succeed and return exactly size bytes.
  struct Case {
    std::string name;
    std::size_t size;
    const char* failure;  // nullptr: read
  };
  // Limits differ by extension: 500000 bytes for txt, 2097152 (2 MiB) for docx and 8388608 (8 MiB)
  // for pptx, with letter case ignored. An empty file is accepted. The unsupported names hold a
  // single byte, so size cannot be the reason for refusal; ".md" counts as a name without an
  // extension, and non-ASCII bytes in an extension must give the ordinary message.
  const Case cases[] = {
      {"a.txt", 500000, nullptr},
      {"b.txt", 500001, "This import supports files up to 500000 bytes."},
      {"c.HTML", 500000, nullptr},
      {"d.DOCX", 2097152, nullptr},
      {"e.docx", 2097153, "This import supports files up to 2097152 bytes."},
      {"f.Md", 8388608, nullptr},
      {"g.pptx", 8388609, "This import supports files up to 8388608 bytes."},
      {"h.webp", 0, nullptr},
      {"noextension", 1, "Choose a supported document or raster image."},
      {"trailingdot.", 1, "Choose a supported document or raster image."},
      {".md", 1, "Choose a supported document or raster image."},
      {"i.gif", 1, "Choose a supported document or raster image."},
      {"j.m\xC3\xA4", 1, "Choose a supported document or raster image."},
      {"k.\xFFmd", 1, "Choose a supported document or raster image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / c.name, std::string(c.size, 'z'));
    auto read = read_conversion(dir / c.name);
    if (!c.failure) {
      ASSERT_TRUE(read.ok()) << read.error().message;
      EXPECT_EQ(read->size(), c.size);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, c.failure);
      EXPECT_EQ(read.error().kind, quorvalex_core::ErrorKind::Other);
    }
  }
}

TEST(Import, OnlyRegularFilesAndNeverThroughALink) {
  ScratchDir dir;
  write_file(dir / "real.md", "# real");
  std::filesystem::create_symlink(dir / "real.md", dir / "link.md");
  std::filesystem::create_directory(dir / "folder.md");
  // With no writer on the FIFO, a plain blocking open would wait forever instead of returning an
  // error.
  ASSERT_EQ(mkfifo((dir / "pipe.md").c_str(), 0600), 0);

  // The link points to a file that is itself accepted below, so the refusal is due to the link
  // alone.
  EXPECT_EQ(read_conversion(dir / "link.md").error().message, "Choose a regular file, not a symbolic link.");
  EXPECT_EQ(read_conversion(dir / "folder.md").error().message, "Choose a regular file.");
  EXPECT_EQ(read_conversion(dir / "pipe.md").error().message, "Choose a regular file.");
  auto missing = read_conversion(dir / "missing.md");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), quorvalex_core::os_error(ENOENT));
  auto bytes = read_conversion(dir / "real.md");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "# real");
}

TEST(Import, BoundedReaderChecksTheCallersExtensions) {
  ScratchDir dir;
  write_file(dir / "notes.TXT", "text");
  write_file(dir / "notes.md", "text");
  // The list is lower case, yet notes.TXT must match it.
  const std::vector<std::string> picker = {"docx", "txt", "htm", "html"};
  EXPECT_TRUE(read_bounded(dir / "notes.TXT", picker, 4).ok());
  // The file holds four bytes: a limit of 4 admits it, a limit of 3 does not, and the message
  // quotes the caller's number.
  EXPECT_EQ(read_bounded(dir / "notes.TXT", picker, 3).error().message,
            "This import supports files up to 3 bytes.");
  // Four bytes are well below 100, so only the extension can cause this refusal.
  EXPECT_EQ(read_bounded(dir / "notes.md", picker, 100).error().message, "Choose a DOCX, TXT or HTML file.");
  // The link test comes before the extension test.
  std::filesystem::create_symlink(dir / "notes.md", dir / "link.gif");
  // This path breaks both rules, so the message shows which test ran first.
  EXPECT_EQ(read_bounded(dir / "link.gif", picker, 100).error().message,
            "Choose a regular file, not a symbolic link.");
}
