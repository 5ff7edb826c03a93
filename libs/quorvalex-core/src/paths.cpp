/*
 * Takes paths apart and compares them as text; only absolute asks the system, for the current
 * folder. locate does the splitting: it returns the components with their offsets, and file_name,
 * parent, components and the comparisons build on it. Empty parts and "." parts after the start
 * are dropped, while ".." is kept, because behind a symbolic link it need not lead to the textual
 * parent. Returned views point into the caller's path, which must outlive them.
 */
#include "quorvalex_core/paths.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "quorvalex_core/utf8.hpp"

namespace quorvalex_core::paths {
namespace {

bool has_root(std::string_view path) { return !path.empty() && path.front() == '/'; }

// A relative path that starts with "." or "./" keeps that "." as a component.
bool has_leading_cur_dir(std::string_view path) {
  // The second byte decides: ".." and ".config" start with a dot too but are not the current
  // folder.
  return !has_root(path) && !path.empty() && path.front() == '.' &&
         (path.size() == 1 || path[1] == '/');
}

// Bytes before the first normal component: the root "/" or the leading ".".
std::size_t head_length(std::string_view path) {
  return (has_root(path) || has_leading_cur_dir(path)) ? 1 : 0;
}

// A component and where it starts in the path.
struct Located {
  Component component;
  std::size_t start;
};

// "/a//./b/.." gives the root at 0, "a" at 1, "b" at 6 and ".." at 8.
std::vector<Located> locate(std::string_view path) {
  std::vector<Located> out;
  if (has_root(path)) out.push_back({{ComponentType::RootDir, path.substr(0, 1)}, 0});
  else if (has_leading_cur_dir(path)) out.push_back({{ComponentType::CurDir, path.substr(0, 1)}, 0});
  std::size_t at = head_length(path);
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == "..") out.push_back({{ComponentType::ParentDir, part}, at});
    else if (!part.empty() && part != ".") out.push_back({{ComponentType::Normal, part}, at});
    // For the last part this is size + 1, which ends the loop.
    at = end + 1;
  }
  return out;
}

// Splits a file name at its last dot; a leading dot alone starts no extension.
struct SplitName {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

// "a.tar.gz" splits into "a.tar" and "gz", ".bashrc" has no extension, and "name." has one that is
// present but empty.
SplitName split_at_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool shown_escaped(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  // Controls, invisible format characters, combining marks that would attach
  // to the quote or the previous character, and private or non-characters.
  static constexpr Range kEscaped[] = {
      {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F},
      {0x0483, 0x0489}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
      {0x20D0, 0x20FF}, {0xD800, 0xF8FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
      {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE0FFF},
      {0xF0000, 0x10FFFF},
  };
  for (const Range& range : kEscaped) {
    if (c >= range.first && c <= range.last) return true;
  }
  // The mask drops the lowest bit and the plane, so 0x1FFFE and 0x1FFFF both give 0xFFFE.
  return (c & 0xFFFE) == 0xFFFE;  // the non-characters at the end of every plane
}

// Expects valid UTF-8; quoted passes only such runs. The "continue" in each case goes to the next
// character of the loop, past the range check, which would otherwise write a tab or line break a
// second time.
void append_escaped(std::string& out, std::string_view valid) {
  std::size_t index = 0;
  while (index < valid.size()) {
    const std::size_t start = index;
    const char32_t c = utf8::next_code_point(valid, index);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (shown_escaped(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
      out += code;
    } else {
      out.append(valid.substr(start, index - start));
    }
  }
}

}  // namespace

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  for (const Located& located : locate(path)) out.push_back(located.component);
  return out;
}

bool is_absolute(std::string_view path) { return has_root(path); }

// A trailing slash doesn't matter: "a/b/" gives "b". "/", "." and "a/.." have no file name.
std::optional<std::string_view> file_name(std::string_view path) {
  const auto all = locate(path);
  if (all.empty() || all.back().component.type != ComponentType::Normal) return std::nullopt;
  return all.back().component.text;
}

std::optional<std::string_view> file_stem(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  return split_at_dot(*name).stem;
}

std::optional<std::string_view> extension(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  return split_at_dot(*name).extension;
}

// Cuts the path before its last component, then trims the end: "a/./b" becomes "a/./", "a/.", "a/"
// and finally "a". "/a" gives "/", because the head is not trimmed, and a bare "a" gives an empty
// view.
std::optional<std::string_view> parent(std::string_view path) {
  const auto all = locate(path);
  if (all.empty() || all.back().component.type == ComponentType::RootDir) return std::nullopt;
  std::string_view rest = path.substr(0, all.back().start);
  // Trim what follows the previous component: separators and "." parts.
  const std::size_t head = head_length(path);
  while (rest.size() > head) {
    if (rest.back() == '/') {
      rest.remove_suffix(1);
      continue;
    }
    const std::size_t slash = rest.rfind('/');
    const std::size_t part_start = slash == std::string_view::npos ? 0 : slash + 1;
    if (part_start >= head && rest.substr(part_start) == ".") {
      rest.remove_suffix(1);
      continue;
    }
    break;
  }
  return rest;
}

// A bare name such as "a.txt" has an empty parent, which realpath would refuse, so "." stands for
// the current folder.
std::string folder_of(std::string_view path) {
  const auto folder = parent(path);
  if (!folder || folder->empty()) return ".";
  return std::string(*folder);
}

// "a//b/" equals "a/b", but "./a" differs from "a" because the leading "." is a component. Links
// are not resolved, so pass canonical paths to find out whether two names mean one file.
bool equal(std::string_view a, std::string_view b) {
  return a == b || components(a) == components(b);
}

// Compares whole components, so "/ab" does not start with "/a". An empty prefix matches any path.
bool starts_with(std::string_view path, std::string_view prefix) {
  const auto whole = components(path);
  const auto head = components(prefix);
  if (head.size() > whole.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (!(whole[i] == head[i])) return false;
  }
  return true;
}

// An absolute tail replaces the base, and an empty base adds no slash, which would turn a relative
// tail into an absolute path.
std::string join(std::string_view base, std::string_view tail) {
  if (is_absolute(tail)) return std::string(tail);
  std::string out(base);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(tail);
  return out;
}

std::optional<std::string> absolute(std::string_view path) {
  if (is_absolute(path)) return std::string(path);
  // With a null buffer glibc allocates the result, hence the free. On failure errno keeps the
  // reason, and TempFile::create_in reads it.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return std::nullopt;
  return join(cwd.get(), path);
}

std::string quoted(std::string_view path) {
  std::string out = "\"";
  utf8::for_each_run(
      path, [&](std::string_view valid) { append_escaped(out, valid); },
      [&](std::string_view invalid) {
        // The byte must be unsigned: a negative char would be widened and print as FFFFFFFF.
        for (unsigned char byte : invalid) {
          char code[8];
          std::snprintf(code, sizeof code, "\\x%02X", byte);
          out += code;
        }
      });
  out += '"';
  return out;
}

// Changes A to Z only, whatever the locale; the bytes of multi-byte UTF-8 characters lie above
// that range and stay intact.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace quorvalex_core::paths
