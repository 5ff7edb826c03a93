#pragma once
// The wire record of the Writer document, as the page receives it from
// open, save, reload and resolve_open.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvalex_core/document.hpp"

namespace quorvalex_desktop {

struct Opened {
  std::string name;                        // file name, or "Untitled.md"
  std::string text;                        // LF line endings
  bool dirty = false;
  std::optional<std::string> document_id;  // none for a draft
};

// Reads the document only.
Opened picked_document(const quorvalex_core::document::Document& document);

// Keys in the order the page relies on: name, text, dirty, document_id.
nlohmann::ordered_json to_json(const Opened& opened);

// Lowercase hexadecimal SHA-256 of the path as text (invalid UTF-8 replaced):
// the page keys per-document memory by it, so a moved file gets a new one.
std::string document_id(const std::string& path);

}  // namespace quorvalex_desktop
