#pragma once
// The front end embedded in the executable: a GResource bundle (entries zlib
// compressed, except large and already compressed files, which are served in
// place) looked up by exact path and answered with the content type of its
// extension.

#include <cstddef>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"

typedef struct _GResource GResource;
typedef struct _GBytes GBytes;

namespace quorvalex_platform {

class AssetTable {
 public:
  // `data` must stay valid for the life of the process (the executable's own
  // bytes). Fails when it is not a bundle or has no "/index.html".
  static quorvalex_core::Result<AssetTable, std::string> from_bundle(const void* data, std::size_t size);

  AssetTable(AssetTable&& other) noexcept;
  AssetTable& operator=(AssetTable&&) = delete;
  ~AssetTable();

  // The bytes of the entry at `path` ("/index.html"), or null: inflated for a
  // compressed entry, the bundle's own bytes otherwise. The caller owns the
  // reference.
  GBytes* lookup(std::string_view path) const;

 private:
  explicit AssetTable(GResource* resource) : resource_(resource) {}
  GResource* resource_;
};

// "text/html" for "/index.html" and so on; "application/octet-stream" for
// an extension with no type of its own.
std::string_view content_type_for(std::string_view path);

}  // namespace quorvalex_platform
