/*
 * Loads text files and converts their line endings between the file and the editor. Document::open
 * resolves the path before reading, so path holds the canonical name, and text and saved_text
 * start out equal. saved_text is the content last read or saved: edit takes the line-ending style
 * from it, and changed_on_disk compares the file with it.
 */
#include "quorvalex_core/document.hpp"

#include "quorvalex_core/fs/canonical.hpp"
#include "quorvalex_core/fs/regular_file.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_core::document {
namespace {

// A lone "\r" stays: "a\r\nb\rc" becomes "a\nb\rc".
std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Expects text without CRLF pairs, since "\r\n" would come out as "\r\r\n"; edit therefore
// normalises first.
std::string lf_to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

IoResult<void> validate_text_size(std::uint64_t length) {
  if (length > kTextLimit) return err(other_error(kTooLarge));
  return {};
}

IoResult<std::string> read_text(const std::string& path) {
  auto bytes = fs::read_regular_file(path, kTextLimit);
  if (!bytes.ok()) {
    switch (bytes.error().step) {
      case fs::ReadStep::NotRegular: return err(other_error(kNotRegular));
      case fs::ReadStep::TooLarge: return err(other_error(kTooLarge));
      default: return err(std::move(bytes.error().error));
    }
  }
  return utf8::decode_strict(std::move(bytes).value());
}

IoResult<Document> Document::open(std::string path) {
  auto canonical = fs::canonicalize(path);
  if (!canonical.ok()) return err(std::move(canonical).error());
  auto content = read_text(*canonical);
  if (!content.ok()) return err(std::move(content).error());
  Document document;
  document.saved_text = content.value();
  document.text = std::move(content).value();
  document.path = std::move(canonical).value();
  return document;
}

std::string Document::editor_text() const { return crlf_to_lf(text); }

// One CRLF anywhere in saved_text makes every line break of the new text CRLF.
void Document::edit(std::string_view editor_text) {
  std::string normalised = crlf_to_lf(editor_text);
  text = saved_text.find("\r\n") != std::string::npos ? lf_to_crlf(normalised)
                                                      : std::move(normalised);
}

// A file that can't be read, for instance a deleted one, counts as changed; a draft without a path
// does not.
bool Document::changed_on_disk() const {
  if (!path) return false;
  auto content = read_text(*path);
  return !content.ok() || content.value() != saved_text;
}

IoResult<Document> Document::reload() const {
  if (!path) return err(other_error(kReloadDraft));
  return open(*path);
}

}  // namespace quorvalex_core::document
