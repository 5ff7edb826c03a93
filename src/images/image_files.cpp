/*
 * Reads pictures for the Writer and refuses what is not one. A relative reference is first checked
 * as text, then resolved and compared with the document's folder, and only then read through the
 * same function as a picked file. That function limits the size and recognises the format by
 * signature.
 */
#include "images/image_files.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "quorvalex_core/fs/canonical.hpp"
#include "quorvalex_core/fs/regular_file.hpp"
#include "quorvalex_core/paths.hpp"

namespace quorvalex_desktop::images {

namespace {

using quorvalex_core::err;
using quorvalex_core::fs::ReadStep;

// The length is compared first, so a file shorter than the signature gives false instead of a read
// past its end.
bool starts_with_bytes(const Bytes& bytes, std::size_t at, std::string_view signature) {
  return bytes.size() >= at + signature.size() &&
         std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// A string_view made from a literal stops at the first zero byte. These signatures contain none;
// one that did would need an explicit length.
bool is_png(const Bytes& bytes) { return starts_with_bytes(bytes, 0, "\x89PNG\r\n\x1a\n"); }
bool is_jpeg(const Bytes& bytes) { return starts_with_bytes(bytes, 0, "\xff\xd8\xff"); }
// Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are skipped.
bool is_webp(const Bytes& bytes) { return starts_with_bytes(bytes, 0, "RIFF") && starts_with_bytes(bytes, 8, "WEBP"); }

// `webp` also tells the two callers apart here: true stands for a picked image and its 20 MiB,
// false for a relative one and its 750 kB.
std::string read_failure(ReadStep step, bool webp) {
  switch (step) {
    case ReadStep::Open:
    case ReadStep::Link:
      return "The image could not be opened.";
    case ReadStep::Metadata:
      return "The image is unavailable.";
    case ReadStep::NotRegular:
      return "Choose an image file.";
    case ReadStep::Read:
      return "The image could not be read.";
    case ReadStep::TooLarge:
      break;
  }
  return webp ? "Choose an image smaller than 20 MiB."
              : "Relative images must be smaller than 750 kB. Insert the image to optimize it.";
}

// Only plain names and "." below the folder: no root, no "..", nothing that a
// URL would read as a scheme, query or fragment, no byte that ends a C string.
bool is_plain_relative(std::string_view reference) {
  if (reference.size() > kReferenceLimit) return false;
  // The explicit length of 5 keeps the final zero byte in the set; without it the view would end
  // after the backslash.
  if (reference.find_first_of(std::string_view("#:?\\\0", 5)) != std::string_view::npos) return false;
  if (quorvalex_core::paths::is_absolute(reference)) return false;
  const auto parts = quorvalex_core::paths::components(reference);
  // "img/./a.png" passes, "../a.png" does not.
  return std::all_of(parts.begin(), parts.end(), [](const auto& part) {
    using quorvalex_core::paths::ComponentType;
    return part.type == ComponentType::Normal || part.type == ComponentType::CurDir;
  });
}

}  // namespace

ImageResult read_image_with_limit(const std::string& path, std::uint64_t limit, bool webp) {
  auto read = quorvalex_core::fs::read_regular_file_bytes(path, limit);
  if (!read.ok()) return err(read_failure(read.error().step, webp));
  Bytes bytes = std::move(read).value();
  if (is_png(bytes) || is_jpeg(bytes) || (webp && is_webp(bytes))) return bytes;
  return err(std::string("Choose a PNG, JPEG or WebP image."));
}

ImageResult resolve_image(const std::string& folder, std::string_view reference) {
  if (!is_plain_relative(reference)) return err(std::string("Use a relative image path inside the document folder."));
  // The folder is made canonical as well, since a link in its own path would otherwise make the
  // comparison below fail for images that are inside.
  auto canonical_folder = quorvalex_core::fs::canonicalize(folder);
  if (!canonical_folder.ok()) return err(std::string("The document folder is unavailable."));
  // A subfolder can be a link to somewhere else, which the text check cannot see; resolving the
  // joined path reveals it.
  auto image = quorvalex_core::fs::canonicalize(quorvalex_core::paths::join(canonical_folder.value(), reference));
  if (!image.ok()) return err(std::string("Image missing. Check its relative path."));
  if (!quorvalex_core::paths::starts_with(image.value(), canonical_folder.value())) {
    return err(std::string("Images must stay inside the document folder."));
  }
  return read_image_with_limit(image.value(), kRelativeImageLimit, false);
}

}  // namespace quorvalex_desktop::images
