/*
 * Opens a resource bundle held in memory, serves its entries by path and names their content
 * types. The bundle is checked once on opening, including for its start page, so a table that was
 * handed out has one. The table owns one reference to the resource, and moving it passes that
 * reference on.
 */
#include "gtk/asset_table.hpp"

#include <gio/gio.h>

#include <array>
#include <utility>

#include "quorvalex_core/paths.hpp"

namespace quorvalex_platform {

quorvalex_core::Result<AssetTable, std::string> AssetTable::from_bundle(const void* data, std::size_t size) {
  // The bytes are wrapped without a copy, which is why the caller's memory must outlast the
  // resource.
  GBytes* bytes = g_bytes_new_static(data, size);
  GError* error = nullptr;
  GResource* resource = g_resource_new_from_data(bytes, &error);
  g_bytes_unref(bytes);
  if (!resource) {
    std::string message = error ? error->message : "unknown failure";
    g_clear_error(&error);
    return quorvalex_core::err("the embedded front end is damaged: " + message);
  }
  AssetTable table(resource);
  GBytes* index = table.lookup("/index.html");
  if (!index) return quorvalex_core::err(std::string("the embedded front end has no /index.html"));
  g_bytes_unref(index);
  return table;
}

// The source is left with null, so its destructor does not drop the reference a second time.
AssetTable::AssetTable(AssetTable&& other) noexcept : resource_(std::exchange(other.resource_, nullptr)) {}

AssetTable::~AssetTable() {
  if (resource_) g_resource_unref(resource_);
}

GBytes* AssetTable::lookup(std::string_view path) const {
  // An embedded NUL would cut the C string below short, and "/index.html" followed by NUL and more
  // text would then match "/index.html".
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return nullptr;
  std::string key(path);
  return g_resource_lookup_data(resource_, key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Type, 9> kTypes{{
      {"html", "text/html"},
      {"svg", "image/svg+xml"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"wasm", "application/wasm"},
      {"json", "application/json"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain"},
  }};
  auto extension = quorvalex_core::paths::extension(path);
  if (extension) {
    // The table holds lower-case names, so "SVG" is folded to "svg" before the comparison.
    std::string lower = quorvalex_core::paths::ascii_lower(*extension);
    for (const auto& entry : kTypes) {
      if (entry.extension == lower) return entry.type;
    }
  }
  return "application/octet-stream";
}

}  // namespace quorvalex_platform
