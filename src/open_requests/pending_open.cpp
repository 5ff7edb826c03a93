/*
 * Shows the page the oldest queued request without removing it; resolve_open later expects the id
 * given here.
 */
#include <nlohmann/json.hpp>

#include "open_requests/open_request_commands.hpp"
#include "open_requests/queue.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_core/utf8.hpp"

namespace quorvalex_desktop::open_requests {

void pending_open(Call& call) {
  nlohmann::ordered_json pending;
  {
    auto queue = call.state<Requests>().lock();
    if (!queue.ok()) return call.reply->fail(kRequestsUnavailable);
    if (queue.value()->entries.empty()) return call.reply->succeed(json_null());
    // This refers into the queue and is valid only under the lock, so id and name are copied out
    // before the block ends.
    const QueuedRequest& oldest = queue.value()->entries.front();
    auto name = quorvalex_core::paths::file_name(oldest.path);
    pending["id"] = oldest.id;
    pending["name"] = name ? quorvalex_core::utf8::to_lossy(*name) : std::string();
  }
  call.reply->succeed(json_text(pending));
}

}  // namespace quorvalex_desktop::open_requests
