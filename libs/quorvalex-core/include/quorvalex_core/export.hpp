#pragma once
// Writing one export or conversion output to a new file: atomically, through a
// temporary file in the destination's folder, and never over an existing entry.
//
// The namespace is quorvalex_core::exporting (`export` is a C++20 keyword);
// quorvalex_core::export_ names the same namespace.

#include <cstdint>
#include <span>
#include <string>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::exporting {

// Outputs up to this many bytes are written; one more is refused.
inline constexpr std::uint64_t kOutputLimit = 16'777'216;

inline constexpr const char* kTooLarge = "Export exceeds the 16 MiB output limit.";

// Fails with kTooLarge before anything is created; with the system's error of
// kind AlreadyExists when any entry (file, folder, link) has that name; with
// the temporary file's " at path " messages when it cannot be created or
// written. The new file has permission 0600. A failure leaves the folder as
// it was.
IoResult<void> write_new(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace quorvalex_core::exporting

namespace quorvalex_core {
namespace export_ = exporting;
}
