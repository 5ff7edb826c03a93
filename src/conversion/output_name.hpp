#pragma once
// The file name of one conversion output: the source's cleaned stem, then
// "-converted." and the format's extension (report.pdf to DOCX gives
// report-converted.docx).

#include <string>

#include "quorvalex_core/result.hpp"

namespace quorvalex_desktop::conversion {

inline constexpr const char* kUnsupportedFormat = "Choose a supported output format.";

// The longest file name the file systems we write to accept, in bytes.
inline constexpr std::size_t kFileNameBytes = 255;

// The stem keeps its first 100 code points, and no more bytes than leave the
// whole name within kFileNameBytes, cut on a code-point boundary; controls
// and / \ : * ? " < > | become "_"; dots and spaces are trimmed from both
// ends; nothing left gives "Document". Fails with kUnsupportedFormat.
quorvalex_core::Result<std::string, std::string> output_name(const std::string& name, const std::string& format);

}  // namespace quorvalex_desktop::conversion
