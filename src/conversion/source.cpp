/*
 * Turns a picked file into a Source record and writes records as JSON. One extension table feeds
 * the pickers' filter and selects the kind, and its text flag decides whether the content is kept
 * as checked UTF-8 text or as raw bytes. A batch file that fails to read becomes a record holding
 * only its name and a sentence.
 */
#include "conversion/source.hpp"

#include <string_view>

#include "commands/call.hpp"
#include "quorvalex_core/import.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop::conversion {

namespace {

using quorvalex_core::err;

struct KindRow {
  std::string_view extension;
  std::string_view kind;
  bool text;
};

// Extensions are lower case, because kind_of lowers the path's extension before comparing. The row
// order is also the order the pickers receive.
constexpr KindRow kKinds[] = {
    {"md", "md", true},       {"markdown", "md", true}, {"mdown", "md", true}, {"txt", "txt", true},
    {"html", "html", true},   {"htm", "html", true},    {"docx", "docx", false}, {"pdf", "pdf", false},
    {"xlsx", "xlsx", false},  {"pptx", "pptx", false},  {"png", "image", false}, {"jpg", "image", false},
    {"jpeg", "image", false}, {"webp", "image", false}, {"bmp", "image", false},
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// REPORT.PDF gives "pdf" and so the pdf row; a missing, invalid or unlisted extension gives null.
const KindRow* kind_of(const std::string& path) {
  const auto extension = quorvalex_core::paths::extension(path);
  if (!extension || !quorvalex_core::utf8::is_valid(*extension)) return nullptr;
  const std::string lower = quorvalex_core::paths::ascii_lower(*extension);
  for (const KindRow& row : kKinds) {
    if (row.extension == lower) return &row;
  }
  return nullptr;
}

void append_optional_string(std::string& out, const std::optional<std::string>& text) {
  out += text ? json_string(*text) : json_null();
}

}  // namespace

// Text is counted after its byte order marks are removed, and a record with neither text nor bytes
// counts 0.
std::uint64_t Source::size() const {
  if (bytes) return bytes->size();
  return text ? text->size() : 0;
}

const std::vector<std::string>& accepted_extensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> out;
    for (const KindRow& row : kKinds) out.emplace_back(row.extension);
    return out;
  }();
  return extensions;
}

std::string source_name(const std::string& path) {
  auto name = quorvalex_core::paths::file_name(path);
  return name ? quorvalex_core::utf8::to_lossy(*name) : "Imported";
}

quorvalex_core::Result<Source, std::string> read(const std::string& path) {
  auto bytes = quorvalex_core::import::read_conversion(path);
  // The reader accepts only the table's extensions, so a file it read has a kind.
  const KindRow* row = kind_of(path);
  // A failed read and an unlisted extension share one sentence.
  if (!bytes.ok() || !row) return err(std::string(kUnreadable));

  Source source{source_name(path), std::string(row->kind), std::nullopt, std::nullopt, std::nullopt};
  if (!row->text) {
    source.bytes = std::move(bytes).value();
    return source;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The check covers the whole file before any mark is removed. The view points into the bytes
  // read above, so they must stay alive until the text is copied.
  if (!quorvalex_core::utf8::is_valid(text)) return err(std::string(kNotUtf8));
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Every leading mark is gone by now: EF BB BF EF BB BF 23 leaves just "#".
  source.text = std::string(text);
  return source;
}

Source unreadable(const std::string& path, std::string sentence) {
  return {source_name(path), "unknown", std::nullopt, std::nullopt, std::move(sentence)};
}

// Appends to the caller's string, so a batch can build its array in one buffer. All five keys are
// written each time, with null for an absent value: an unreadable file has null text and null
// bytes, and only its error is filled.
void append_json(std::string& out, const Source& source) {
  out += R"({"name":)";
  out += json_string(source.name);
  out += R"(,"kind":)";
  out += json_string(source.kind);
  out += R"(,"text":)";
  append_optional_string(out, source.text);
  out += R"(,"bytes":)";
  if (source.bytes) {
    quorvalex_platform::append_bytes_json(out, *source.bytes);
  } else {
    out += json_null();
  }
  out += R"(,"error":)";
  append_optional_string(out, source.error);
  out += '}';
}

}  // namespace quorvalex_desktop::conversion
