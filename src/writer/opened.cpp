/*
 * Turns a document into the record sent to the page: picked_document fills an Opened from it, and
 * to_json writes that as ordered JSON.
 */
#include "writer/opened.hpp"

#include <glib.h>

#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop {

namespace {

constexpr const char* kUntitled = "Untitled.md";

}  // namespace

std::string document_id(const std::string& path) {
  const std::string text = quorvalex_core::utf8::to_lossy(path);
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                              text.size());
  std::string id = digest;
  // GLib allocated the digest, so it is freed once id holds a copy.
  g_free(digest);
  return id;
}

Opened picked_document(const quorvalex_core::document::Document& document) {
  Opened opened;
  opened.name = kUntitled;
  if (document.path) {
    // A path that yields no file name keeps the kUntitled default but still gets an id.
    if (auto name = quorvalex_core::paths::file_name(*document.path)) {
      opened.name = quorvalex_core::utf8::to_lossy(*name);
    }
    opened.document_id = document_id(*document.path);
  }
  opened.text = document.editor_text();
  opened.dirty = document.dirty();
  return opened;
}

nlohmann::ordered_json to_json(const Opened& opened) {
  nlohmann::ordered_json json;
  json["name"] = opened.name;
  json["text"] = opened.text;
  json["dirty"] = opened.dirty;
  // A draft sends null here, so the key is present either way.
  json["document_id"] = opened.document_id ? nlohmann::ordered_json(*opened.document_id) : nullptr;
  return json;
}

}  // namespace quorvalex_desktop
