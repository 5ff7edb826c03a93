#pragma once
// The output-format identifiers shared by export and the Converter, and the
// file extension each is written with.

#include <array>
#include <optional>
#include <string_view>

namespace quorvalex_desktop::conversion {

struct OutputFormat {
  std::string_view identifier;
  std::string_view extension;
};

// Exact lower-case identifiers; "images" is a ZIP of PNG pages.
inline constexpr std::array<OutputFormat, 9> kOutputFormats{{
    {"md", "md"},
    {"txt", "txt"},
    {"html", "html"},
    {"docx", "docx"},
    {"pdf", "pdf"},
    {"xlsx", "xlsx"},
    {"pptx", "pptx"},
    {"images", "zip"},
    {"json", "json"},
}};

// The extension of `identifier`, compared byte for byte ("PDF" and " pdf"
// are no format); none for any other text.
std::optional<std::string_view> extension(std::string_view identifier);

// Whether `extension` (exact, lower case) is one that an output format writes.
bool is_output_extension(std::string_view extension);

}  // namespace quorvalex_desktop::conversion
