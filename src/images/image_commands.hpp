#pragma once
// The Writer's image commands: a picture picked for insertion, and the
// pictures a document refers to by relative path, for the preview and export.

#include <optional>
#include <string>
#include <vector>

#include "commands/call.hpp"

namespace quorvalex_desktop::images {

inline constexpr std::size_t kSourcesLimit = 16;
inline constexpr std::uint64_t kRunningTotalLimit = 4'000'000;

void pick_writer_image(Call& call);   // asynchronous
void read_writer_images(Call& call);  // asynchronous: {"sources"}

// The reply text of read_writer_images: [[source, bytes or null], ...] for a
// document in `folder` (none for a draft), with the running-total limit.
std::string read_writer_images_blocking(const std::optional<std::string>& folder,
                                        const std::vector<std::string>& sources);

}  // namespace quorvalex_desktop::images
