#pragma once
// Reading the pictures of a Writer document: a picked file, or one that the
// document refers to by a path relative to its folder. Contents are told by
// their first bytes, never by the file name.

#include <cstdint>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "quorvalex_platform/args.hpp"

namespace quorvalex_desktop::images {

using quorvalex_platform::Bytes;
using ImageResult = quorvalex_core::Result<Bytes, std::string>;

inline constexpr std::uint64_t kPickedImageLimit = 20'971'520;
inline constexpr std::uint64_t kRelativeImageLimit = 750'000;
inline constexpr std::size_t kReferenceLimit = 1'024;

// The file's bytes when it is a regular file of at most `limit` bytes holding
// a PNG or JPEG (or WebP when `webp`); otherwise the refusal sentence.
ImageResult read_image_with_limit(const std::string& path, std::uint64_t limit, bool webp);

// The image that `reference` names inside `folder`, with the same checks as
// a relative image of the preview; otherwise the refusal sentence.
ImageResult resolve_image(const std::string& folder, std::string_view reference);

}  // namespace quorvalex_desktop::images
