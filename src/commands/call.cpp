/*
 * Moves a command's blocking work to the runtime's blocking pool and turns its outcome into a
 * reply.
 */
#include "commands/call.hpp"

namespace quorvalex_desktop {

void run_job(Call& call, std::string not_completed, std::function<JobAnswer()> job) {
  // The lambda owns its reply, sentence and job, because the Call may be gone before the job runs.
  call.services->runtime->spawn_blocking(
      [reply = call.reply, not_completed = std::move(not_completed), job = std::move(job)] {
        try {
          JobAnswer answer = job();
          if (answer.ok()) {
            reply->succeed(std::move(answer).value());
          } else {
            reply->fail(std::move(answer).error());
          }
        } catch (...) {
          reply->fail(not_completed);
        }
      });
}

void answer_not_available(Call& call) { call.reply->fail(kNotAvailable); }

}  // namespace quorvalex_desktop
