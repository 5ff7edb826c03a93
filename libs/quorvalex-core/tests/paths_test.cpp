/*
 * Checks the path helpers against tables of literal paths: splitting into parts, comparing by
 * component, joining, and quoting for display. The paths are plain strings, and no test here
 * creates a file. An empty optional means that a part does not exist, which the tables keep apart
 * from a part that exists but is empty.
 */
#include "quorvalex_core/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace paths = quorvalex_core::paths;
using std::nullopt;
using Opt = std::optional<std::string_view>;

TEST(Paths, NameStemExtensionAndParent) {
  struct Case {
    const char* path;
    Opt name, stem, extension, parent;
  };
  // A leading dot starts no extension, so ".profile" has none, while "a." has an empty one.
  // Trailing "/" and "/." are dropped before splitting, but a leading "." counts as a component,
  // so "./a" has the parent ".".
  const Case cases[] = {
      {"notes.md", "notes.md", "notes", "md", ""},
      {"/home/u/notes.md", "notes.md", "notes", "md", "/home/u"},
      {"a.tar.gz", "a.tar.gz", "a.tar", "gz", ""},
      {"a.", "a.", "a", "", ""},
      {".profile", ".profile", ".profile", nullopt, ""},
      {"..md", "..md", ".", "md", ""},
      {"dir/", "dir", "dir", nullopt, ""},
      {"dir/file.txt/", "file.txt", "file", "txt", "dir"},
      {"dir/file.txt/.", "file.txt", "file", "txt", "dir"},
      {"a//b", "b", "b", nullopt, "a"},
      {"a/./b", "b", "b", nullopt, "a"},
      {"./a", "a", "a", nullopt, "."},
      {"//a", "a", "a", nullopt, "/"},
      {"..", nullopt, nullopt, nullopt, ""},
      {"a/..", nullopt, nullopt, nullopt, "a"},
      {".", nullopt, nullopt, nullopt, ""},
      {"/", nullopt, nullopt, nullopt, nullopt},
      {"", nullopt, nullopt, nullopt, nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paths::file_name(c.path), c.name);
    EXPECT_EQ(paths::file_stem(c.path), c.stem);
    EXPECT_EQ(paths::extension(c.path), c.extension);
    EXPECT_EQ(paths::parent(c.path), c.parent);
  }
}

TEST(Paths, FolderOfABareNameIsTheWorkingFolder) {
  EXPECT_EQ(paths::folder_of("notes.md"), ".");
  // The root has no parent and a bare name has an empty one; both must fall back to ".".
  EXPECT_EQ(paths::folder_of("/"), ".");
  EXPECT_EQ(paths::folder_of("/notes.md"), "/");
  EXPECT_EQ(paths::folder_of("docs/notes.md"), "docs");
}

TEST(Paths, EqualityAndPrefixCompareComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    bool a_starts_with_b;
  };
  // ".." is kept as a component, so "/a/../b" does not equal "/b". A prefix must match whole
  // components, which is why "/a/bc" does not start with "/a/b".
  const Case cases[] = {
      {"/a/b", "/a/b", true, true},
      {"/a//b/", "/a/b", true, true},
      {"/a/./b", "/a/b", true, true},
      {"./a", "a", false, false},
      {"/a", "a", false, false},
      {"/a/../b", "/b", false, false},
      {"/a/bc", "/a/b", false, false},
      {"/a/b/c", "/a/b", false, true},
      {"/a/b", "/a/b/c", false, false},
      {"/a/b", "/", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(paths::equal(c.a, c.b), c.equal);
    EXPECT_EQ(paths::starts_with(c.a, c.b), c.a_starts_with_b);
  }
}

TEST(Paths, Join) {
  EXPECT_EQ(paths::join("/a", "b"), "/a/b");
  EXPECT_EQ(paths::join("/a/", "b"), "/a/b");
  EXPECT_EQ(paths::join("", "b"), "b");
  // An empty second part still adds the separator, and an absolute one replaces the first part
  // entirely.
  EXPECT_EQ(paths::join("a", ""), "a/");
  EXPECT_EQ(paths::join("/a", "/etc"), "/etc");
}

TEST(Paths, QuotedEscapesWhatCannotBeSeen) {
  EXPECT_EQ(paths::quoted("/tmp/a b.md"), "\"/tmp/a b.md\"");
  EXPECT_EQ(paths::quoted("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(paths::quoted("a\nb\tc\x01"), "\"a\\nb\\tc\\u{1}\"");
  EXPECT_EQ(paths::quoted("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
  // Bytes that are not valid UTF-8 are escaped one by one, while a valid but invisible character
  // is escaped by its code point.
  EXPECT_EQ(paths::quoted("bad\xFF\xE0\x80"), "\"bad\\xFF\\xE0\\x80\"");
  EXPECT_EQ(paths::quoted("zw\xE2\x80\x8B"), "\"zw\\u{200b}\"");
}
