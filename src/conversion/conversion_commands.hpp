#pragma once
// Picking sources for import and conversion and writing conversion outputs.
// Every failure is one of this module's own sentences, never the system's text.

#include <filesystem>
#include <string>

#include "commands/call.hpp"
#include "conversion/output_directory.hpp"
#include "dialogs/file_dialogs.hpp"

namespace quorvalex_desktop::conversion {

inline constexpr std::size_t kBatchFiles = 8;
inline constexpr std::uint64_t kBatchBytes = 33'554'432;

void pick_import_source(Call& call);       // asynchronous
void pick_conversion_sources(Call& call);  // asynchronous
void pick_output_directory(Call& call);    // asynchronous
void write_conversion_output(Call& call);  // asynchronous: {"name", "format", "bytes"}

// The jobs, each answering the reply's JSON text or its sentence.
JobAnswer pick_import_source_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs);
JobAnswer pick_conversion_sources_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs);
JobAnswer pick_output_directory_blocking(quorvalex_platform::dialogs::FileDialogs& dialogs, OutputDirectory& folder);
JobAnswer write_conversion_output_blocking(const std::string& folder, const std::string& file_name,
                                           const quorvalex_platform::Bytes& bytes);

}  // namespace quorvalex_desktop::conversion
