#pragma once
// One picked file on its way to Markdown: its name, the import route its
// extension selects, and either its text or its bytes. A batch file that
// could not be read travels as kind "unknown" with its sentence instead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_desktop::conversion {

inline constexpr const char* kUnreadable = "Could not read this file. Check its size, format and permissions.";
inline constexpr const char* kNotUtf8 = "Choose a UTF-8 text file.";

struct Source {
  std::string name;
  std::string kind;  // "md", "txt", "html", "docx", "pdf", "xlsx", "pptx", "image" or "unknown"
  std::optional<std::string> text;
  std::optional<std::vector<std::uint8_t>> bytes;
  std::optional<std::string> error;

  // What the file adds to a batch's total: its bytes, or its text in UTF-8.
  std::uint64_t size() const;
};

// The 15 extensions the pickers offer, in the dialogs' order.
const std::vector<std::string>& accepted_extensions();

// The file name of `path` as lossy UTF-8; "Imported" when the path has none.
std::string source_name(const std::string& path);

// Reads one picked file with the bounded reader; the failure is one of the two sentences above.
quorvalex_core::Result<Source, std::string> read(const std::string& path);

// A batch file that could not be read.
Source unreadable(const std::string& path, std::string sentence);

// The record's JSON, keys in field order, bytes as an array of numbers.
void append_json(std::string& out, const Source& source);

}  // namespace quorvalex_desktop::conversion
