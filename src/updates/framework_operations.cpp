/*
 * Carries out the page's updater, restart and handle-closing calls. framework_operation parses the
 * arguments, makes sure there is an updater and picks a handler by name. Checking, downloading and
 * installing run as jobs that answer later; the other operations answer before they return. A
 * check hands the page a handle as "rid", which the page passes back to download, install or close
 * the update.
 */
#include "updates/framework_operations.hpp"

#include <algorithm>

#include "commands/call.hpp"
#include "quorvalex_config/app_config.hpp"
#include "updates/process_restart.hpp"
#include "updates/updater.hpp"

namespace quorvalex_desktop {

namespace {

using quorvalex_platform::updates::DownloadProgress;

constexpr long kCheckLimitMs = 15'000;
constexpr long kDownloadLimitMs = 600'000;
constexpr const char* kUpdaterFailed = "The updater stopped before it finished.";
constexpr const char* kProgressEvent = "updater:progress";

// The page's time limit, within the updater's own.
long time_limit(const Call& call, long most) {
  // A missing or unusable timeout is no error here: the operation's own limit applies instead.
  const auto given = call.args.unsigned_integer("timeout");
  // For a check, 0 becomes 1, 20000 becomes 15000 and 5000 stays. Clamping happens on the unsigned
  // value, so a huge number cannot turn negative in the conversion to long.
  return given ? static_cast<long>(std::clamp<std::uint64_t>(given.value(), 1, most)) : most;
}

nlohmann::json progress_json(std::uint64_t channel, const DownloadProgress& progress) {
  nlohmann::json event{{"channel", channel}};
  switch (progress.kind) {
    case DownloadProgress::Kind::started:
      event["event"] = "Started";
      // The key is present even when the size is unknown, with null as its value.
      event["contentLength"] = progress.content_length ? nlohmann::json(*progress.content_length) : nlohmann::json();
      break;
    case DownloadProgress::Kind::progress:
      event["event"] = "Progress";
      event["chunkLength"] = progress.chunk_length;
      break;
    case DownloadProgress::Kind::finished:
      event["event"] = "Finished";
      break;
  }
  return event;
}

// Null when this installation can update itself, else the sentence saying why not.
void availability(Call& call) {
  const auto reason = call.services->updater->unavailable();
  call.reply->succeed(reason ? json_text(nlohmann::json(*reason)) : json_null());
}

void check(Call& call) {
  const long limit = time_limit(call, kCheckLimitMs);
  // The job may outlive the call, so it holds its own share of the updater and a copy of the
  // limit.
  run_job(call, kUpdaterFailed, [updater = call.services->updater, limit]() -> JobAnswer {
    auto found = updater->check(limit);
    if (!found) return quorvalex_core::err(std::move(found).error());
    // Two levels: a failed check was handled above, while an empty value means that no update was
    // found, which the page sees as null.
    if (!found.value()) return json_null();
    // The ordered type keeps the keys in the order written here.
    nlohmann::ordered_json update{
        {"rid", found.value()->handle}, {"version", found.value()->version}, {"notes", found.value()->notes}};
    return json_text(update);
  });
}

void download(Call& call) {
  const auto handle = call.args.unsigned_integer("rid");
  if (!handle) return call.reply->fail(handle.error());
  const auto channel = call.args.unsigned_integer("channel");
  if (!channel) return call.reply->fail(channel.error());
  const long limit = time_limit(call, kDownloadLimitMs);
  run_job(call, kUpdaterFailed,
          [updater = call.services->updater, events = call.services->events, handle = handle.value(),
           channel = channel.value(), limit]() -> JobAnswer {
            // The callback borrows the job's captures by reference, so it may run only while
            // download is running. Each event carries the page's channel number, which tells the
            // progress of separate downloads apart.
            auto done = updater->download(handle, limit, [&](const DownloadProgress& progress) {
              events->emit_payload(kProgressEvent, progress_json(channel, progress).dump());
            });
            if (!done) return quorvalex_core::err(std::move(done).error());
            return json_null();
          });
}

void install(Call& call) {
  const auto handle = call.args.unsigned_integer("rid");
  if (!handle) return call.reply->fail(handle.error());
  run_job(call, kUpdaterFailed, [updater = call.services->updater, handle = handle.value()]() -> JobAnswer {
    auto done = updater->install(handle);
    if (!done) return quorvalex_core::err(std::move(done).error());
    return json_null();
  });
}

void restart(Call& call) {
  // The program to start comes from the updater's target, so a restart needs the updater as well.
  auto done = quorvalex_platform::updates::restart_program(call.services->updater->target().program, *call.services->app);
  if (!done) return call.reply->fail(done.error());
  call.reply->succeed(json_null());
}

void close_resource(Call& call) {
  const auto handle = call.args.unsigned_integer("rid");
  if (!handle) return call.reply->fail(handle.error());
  call.services->updater->close(handle.value());
  call.reply->succeed(json_null());
}

}  // namespace

bool is_framework_operation(const std::string& name) {
  const auto& allowed = quorvalex_config::kFrameworkOperations;
  return std::find(allowed.begin(), allowed.end(), name) != allowed.end();
}

void framework_operation(quorvalex_platform::Services& services, const std::string& name, std::string args_json,
                         quorvalex_platform::ReplyPtr reply) {
  auto args = quorvalex_platform::Args::parse(name, args_json);
  if (!args) return reply->fail(args.error());
  // Tested once for the whole list, before a handler uses the pointer unchecked.
  if (!services.updater) return reply->fail(kNotAvailable);
  // The reply is moved into the call here; from now on answers go through call.reply.
  Call call{name, std::move(args).value(), std::move(reply), &services};
  if (name == "updater:availability") return availability(call);
  if (name == "updater:check") return check(call);
  if (name == "updater:download") return download(call);
  if (name == "updater:install") return install(call);
  if (name == "process:restart") return restart(call);
  // Any name not matched above ends here and is treated as closing a handle, so a new entry in the
  // allow-list needs its own branch before this line.
  close_resource(call);
}

}  // namespace quorvalex_desktop
