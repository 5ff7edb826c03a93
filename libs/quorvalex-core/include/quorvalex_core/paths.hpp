#pragma once
// Path rules on byte strings, component by component.
//
// These follow the usual Unix path semantics rather than std::filesystem's:
//   components  "/" (root) and a leading "." are components; empty parts
//               ("a//b"), inner and trailing "." ("a/./b", "a/.") and
//               trailing "/" are not; ".." is a component of its own.
//   file_name   the last component when it is a normal name: "a/b/" -> "b",
//               "a/b/." -> "b", but "a/.." , "/", ".", "" -> none.
//   stem, extension  split the file name at its last ".": "a.tar.gz" ->
//               "a.tar" + "gz"; "a." -> "a" + ""; ".profile" -> ".profile"
//               and no extension; no file name -> no stem.
//   parent      the path without its last component (trailing separators
//               and "." trimmed): "a/b" -> "a", "a" -> "", "/a" -> "/";
//               "/" and "" -> none.
//   equal, starts_with  compare components, so "a//b" == "a/b/" ==
//               "a/./b", while "./a" != "a" and "/a/bc" does not start with
//               "/a/b".
//   join        an absolute right side replaces the left; otherwise one
//               "/" is put between them unless the left is empty or already
//               ends in "/": join("a", "") == "a/".
// Paths are bytes: nothing here assumes UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalex_core::paths {

enum class ComponentType { RootDir, CurDir, ParentDir, Normal };

struct Component {
  ComponentType type;
  std::string_view text;  // "/" , ".", ".." or the name

  friend bool operator==(const Component&, const Component&) = default;
};

std::vector<Component> components(std::string_view path);

bool is_absolute(std::string_view path);
std::optional<std::string_view> file_name(std::string_view path);
std::optional<std::string_view> file_stem(std::string_view path);
std::optional<std::string_view> extension(std::string_view path);
std::optional<std::string_view> parent(std::string_view path);

// The folder a file at `path` lives in: its parent, or "." when that is
// absent or empty (a bare file name lives in the working folder).
std::string folder_of(std::string_view path);

bool equal(std::string_view a, std::string_view b);
bool starts_with(std::string_view path, std::string_view prefix);

std::string join(std::string_view base, std::string_view tail);

// `path` made absolute against the working folder when relative (not resolved:
// no link, "." or ".." is touched). Empty optional when the working folder
// cannot be read.
std::optional<std::string> absolute(std::string_view path);

// The path in double quotation marks for messages: \" \\ \t \r \n \0 escaped,
// other control and invisible characters as \u{hex}, bytes that are not UTF-8
// as \xNN.
std::string quoted(std::string_view path);

// ASCII lower case, other bytes as they are.
std::string ascii_lower(std::string_view text);

}  // namespace quorvalex_core::paths
