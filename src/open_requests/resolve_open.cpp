/*
 * Carries out the page's decision on the oldest request. The request leaves the queue first, then
 * the file is read, and the session is locked only to put the finished document in place. A
 * failure at a later step does not put the request back.
 */
#include "open_requests/resolve_open.hpp"

#include <optional>
#include <string>
#include <utility>

#include "open_requests/open_request_commands.hpp"
#include "writer/opened.hpp"

namespace quorvalex_desktop::open_requests {

namespace {

using quorvalex_core::err;
using quorvalex_core::document::Document;

// The oldest request when its id is `id`, taken out of the queue.
quorvalex_core::Result<QueuedRequest, std::string> take_oldest(Requests& requests, std::uint64_t id) {
  auto queue = requests.lock();
  if (!queue.ok()) return err(std::string(kRequestsUnavailable));
  auto& entries = queue.value()->entries;
  // An answer that arrives twice, or for a request already taken, no longer matches the front and
  // must not remove the next one.
  if (entries.empty() || entries.front().id != id) return err(std::string(kRequestExpired));
  // Moved out before pop_front, which destroys the front entry.
  QueuedRequest oldest = std::move(entries.front());
  entries.pop_front();
  return oldest;
}

}  // namespace

JobAnswer resolve_open_blocking(Requests& requests, Session& session, std::uint64_t id, bool accept) {
  auto request = take_oldest(requests, id);
  if (!request.ok()) return err(std::move(request.error()));
  if (!accept) return json_null();

  auto opened = Document::open(request.value().path);
  // The session has not been touched yet, so the current document stays.
  if (!opened.ok()) return err(std::string(kCouldNotOpen));
  // Built before the document is moved into the session, as `opened` must not be read after that.
  std::string answer = json_text(to_json(picked_document(opened.value())));

  auto document = session.lock();
  if (!document.ok()) return err(std::string(kSessionUnavailable));
  *document.value() = std::move(opened.value());
  return answer;
}

void resolve_open(Call& call) {
  auto id = call.args.unsigned_integer("id");
  if (!id.ok()) return call.reply->fail(std::move(id.error()));
  auto accept = call.args.boolean("accept");
  if (!accept.ok()) return call.reply->fail(std::move(accept.error()));
  run_job(call, kResolveFailed,
          [&requests = call.state<Requests>(), &session = call.state<Session>(), id = id.value(),
           accept = accept.value()] { return resolve_open_blocking(requests, session, id, accept); });
}

}  // namespace quorvalex_desktop::open_requests
