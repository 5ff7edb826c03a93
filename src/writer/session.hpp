#pragma once
// The one current Writer document of the window. It starts as an empty,
// unsaved document and is the only copy on the native side: the page sends
// the editor text with every save.

#include "quorvalex_core/document.hpp"
#include "quorvalex_platform/guarded.hpp"

namespace quorvalex_desktop {

struct Session : quorvalex_platform::Guarded<quorvalex_core::document::Document> {
  using Guarded::Guarded;
};

// What every document command answers when an earlier holder of the lock failed inside.
inline constexpr const char* kSessionPoisoned = "poisoned lock: another task failed inside";

}  // namespace quorvalex_desktop
