#pragma once
// One page call as a command body receives it.
//
// How a command gets what it needs:
//   arguments   call.args.string("text"), .boolean("saveAs"), .bytes("bytes") ...
//               (quorvalex_platform/args.hpp); each fails with the sentence
//               that names the key and the command: answer it with
//               call.reply->fail(result.error()) before any side effect.
//   state       call.state<Session>() (registered once at start-up);
//               lock it, copy what the job needs and release it before the job.
//   dialogs     call.services->dialogs (platform/dialogs), only inside a job.
//   opener      call.services->opener->open(target), never waits.
//   events      call.services->events->emit("request-open").
//   window      call.services->window->present().
//   reply       call.reply->succeed(json_text) or ->fail(sentence), exactly
//               once, from any thread; helpers below build the JSON text.
//
// An immediate command runs on the UI thread inside command_handler and must
// not block (no dialog, child process wait or network). An asynchronous
// command's body is its front half: it runs on the task runtime, checks its
// arguments and then hands its one blocking job to run_job.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "quorvalex_core/result.hpp"
#include "quorvalex_platform/args.hpp"
#include "quorvalex_platform/reply.hpp"
#include "quorvalex_platform/services.hpp"

namespace quorvalex_desktop {

struct Call {
  std::string name;
  quorvalex_platform::Args args;
  quorvalex_platform::ReplyPtr reply;
  quorvalex_platform::Services* services = nullptr;
  // The arguments exactly as the page sent them; valid while the body runs.
  std::string_view args_text = {};

  template <class T>
  T& state() const {
    return services->states.get<T>();
  }
};

using CommandBody = void (*)(Call&);

// What a job answers: the JSON text of its value, or its sentence.
using JobAnswer = quorvalex_core::Result<std::string, std::string>;

// The sentence of the runtime itself for a job that threw: what the document
// commands and export_document answer when their job does not complete.
inline constexpr const char* kJobFailed = "The background task stopped before it finished.";

// Runs `job` on the blocking pool and answers with its result; when the job
// throws (it "does not complete") the call answers `not_completed` instead.
// Returns at once: nothing waits on a runtime thread.
void run_job(Call& call, std::string not_completed, std::function<JobAnswer()> job);

// JSON texts for replies.
inline std::string json_null() { return "null"; }
inline std::string json_text(const nlohmann::ordered_json& value) { return value.dump(); }
inline std::string json_text(const nlohmann::json& value) { return value.dump(); }
inline std::string json_string(const std::string& text) { return nlohmann::json(text).dump(); }
inline std::string json_bool(bool value) { return value ? "true" : "false"; }

// The answer of a command whose body comes with later work.
inline constexpr const char* kNotAvailable = "This command is not available yet.";
void answer_not_available(Call& call);

}  // namespace quorvalex_desktop
