/*
 * Decides which paths may wait to be opened. A command line is first reduced to supported paths by
 * requested_paths, and offer then applies the extension check again along with the queue's own
 * limits.
 */
#include "open_requests/queue.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop::open_requests {

namespace paths = quorvalex_core::paths;

bool Queue::offer(const std::string& path) {
  if (!supported(path) || entries.size() >= kMaxQueued) return false;
  bool queued = std::any_of(entries.begin(), entries.end(),
                            [&](const QueuedRequest& entry) { return paths::equal(entry.path, path); });
  if (queued) return false;
  // Incremented before use, so the first id is 1; a refused path uses up no number.
  entries.push_back({++last_id, path});
  return true;
}

bool supported(const std::string& path) {
  auto extension = paths::extension(path);
  if (!extension || !quorvalex_core::utf8::is_valid(*extension)) return false;
  static constexpr std::array<std::string_view, 4> kExtensions{"md", "txt", "mdown", "markdown"};
  std::string lower = paths::ascii_lower(*extension);
  return std::find(kExtensions.begin(), kExtensions.end(), lower) != kExtensions.end();
}

std::vector<std::string> requested_paths(const std::vector<std::string>& arguments,
                                         const std::string& working_folder) {
  std::vector<std::string> out;
  std::size_t taken = 0;
  for (std::size_t i = 1; i < arguments.size() && taken < kMaxArguments; ++i) {
    const std::string& argument = arguments[i];
    // Options are skipped before counting and do not use up the limit.
    if (!argument.empty() && argument.front() == '-') continue;
    // Counted before the extension is known: after eight pictures, a ninth argument "a.md" is not
    // reached.
    ++taken;
    if (working_folder.empty() && !paths::is_absolute(argument)) continue;
    std::string path = paths::join(working_folder, argument);
    if (supported(path)) out.push_back(std::move(path));
  }
  return out;
}

}  // namespace quorvalex_desktop::open_requests
