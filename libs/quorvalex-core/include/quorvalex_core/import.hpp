#pragma once
// Reading files picked for import and conversion, within a size limit that
// depends on the extension, never through a symbolic link, and never more
// than one byte past the limit. The bytes come back undecoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::import {

inline constexpr const char* kSymbolicLink = "Choose a regular file, not a symbolic link.";
inline constexpr const char* kWrongExtension = "Choose a DOCX, TXT or HTML file.";
inline constexpr const char* kNotRegular = "Choose a regular file.";
inline constexpr const char* kUnsupported = "Choose a supported document or raster image.";

// The limit in bytes for a lower-case extension, or none when conversion does
// not take it: txt/htm/html 500,000; docx 2,097,152; md, mdown, markdown,
// pdf, png, jpg, jpeg, bmp, webp, xlsx, pptx 8,388,608.
std::optional<std::uint64_t> conversion_limit(std::string_view lower_extension);

// The file's bytes under the limit of its own extension (compared in ASCII
// lower case). kUnsupported when the extension is missing, empty, not UTF-8
// or not in the table.
IoResult<std::vector<std::uint8_t>> read_conversion(const std::string& path);

// The file's bytes when its lower-cased extension is one of `extensions`
// (lower case) and it holds at most `limit` bytes. Failures, in this order:
// the path's own metadata (system error), kSymbolicLink, kWrongExtension, open
// (system error; a link swapped in meanwhile is kSymbolicLink too), kNotRegular,
// read (system error), "This import supports files up to N bytes.".
IoResult<std::vector<std::uint8_t>> read_bounded(const std::string& path,
                                                 const std::vector<std::string>& extensions,
                                                 std::uint64_t limit);

}  // namespace quorvalex_core::import
