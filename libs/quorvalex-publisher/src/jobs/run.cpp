// Running deliveries one at a time, status checks of webhook deliveries and
// the user's actions on a job.

#include <algorithm>

#include "adapters/outcome.hpp"
#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/editor_pages.hpp"
#include "quorvalex_publisher/store.hpp"
#include "quorvalex_publisher/webhook.hpp"

namespace quorvalex_publisher {
namespace {

using quorvalex_core::err;

// Replaces a delivery's message when poll_with got an answer that settled nothing. The delivery's
// status stays as it was.
constexpr const char* not_checked =
    "Status could not be verified. Check the destination before retrying.";

Error not_found() { return Error{"not_found", "Publishing job was not found."}; }
Error bad_index() { return Error{"invalid", "Choose a valid delivery."}; }

// The pointer refers to an element of locked.database.jobs, so it is usable only while the caller
// keeps the lock object and until the vector gains or loses an element. Returns null for an
// unknown id, which callers turn into not_found().
Job* find_job(Locked& locked, std::string_view id) {
  auto& jobs = locked.database.jobs;
  const auto found = std::find_if(jobs.begin(), jobs.end(),
                                  [&](const Job& job) { return job.submission.id == id; });
  return found == jobs.end() ? nullptr : &*found;
}

// The modes that run_with refuses to start without confirmation. Simulation and assisted are left
// out because run() answers them locally and sends nothing.
bool remote(Mode mode) { return mode == Mode::publish || mode == Mode::draft || mode == Mode::webhook; }

// Computes the new state of one delivery from its target's mode and returns it by value. It
// neither saves nor changes the job; run_with stores the result. Simulation and assisted never
// touch the transport, and publish and draft leave the switch together to share one deliver()
// call, which gets the mode through the target.
Delivery run(const Delivery& delivery, const Job& job, const Credentials& credentials,
             Transport& transport) {
  const Target& target = delivery.target;
  switch (target.mode) {
    case Mode::simulation:
      return outcome::start(target, Status::simulated, "Simulation complete. Nothing was sent.");
    case Mode::assisted: {
      Delivery assisted = outcome::start(
          target, Status::needs_review,
          "Copy the prepared content into the platform editor and review it there.");
      assisted.link = editor_url(target);
      return assisted;
    }
    case Mode::webhook:
      return webhook::deliver(target, job, credentials, transport);
    case Mode::publish:
    case Mode::draft:
      break;
  }
  return deliver(target, job, credentials, transport);
}

// The reply of an action that answers the job, built before the save.
StoreResult<nlohmann::json> job_reply(const Job& job) {
  // Conversion exceptions become a storage error here, so action() can return before its save and
  // no half-reported change is written.
  try {
    nlohmann::json reply = job;
    return reply;
  } catch (const nlohmann::json::exception&) {
    return err(Error{"storage", "Could not read publishing result."});
  }
}

}  // namespace

// Runs at most one queued delivery per call, so a job with three queued targets needs three calls.
// The lock object lives until the return and therefore covers the transfer as well as both saves.
// The returned job shows the state after this step.
StoreResult<Job> Store::run_with(std::string_view id, const Credentials& credentials,
                                 bool confirmed, Transport& transport) const {
  auto locked = lock();
  if (!locked) return err(std::move(locked).error());
  Job* job = find_job(*locked, id);
  if (!job) return err(not_found());
  // Takes the first queued delivery in stored order: with statuses simulated, queued, queued it
  // picks index 1 and leaves index 2 for the next call. With none queued, the job is returned as
  // it stands and nothing is saved.
  const auto next = std::find_if(job->deliveries.begin(), job->deliveries.end(),
                                 [](const Delivery& d) { return d.status == Status::queued; });
  if (next == job->deliveries.end()) return *job;
  // Tested before the status changes, so an unconfirmed call leaves the delivery queued and the
  // same call can be repeated with confirmation.
  if (remote(next->target.mode) && !confirmed)
    return err(Error{"confirmation", "Confirm remote delivery before sending content."});

  // On disk before any work: a send cut short by the end of the process is
  // then found at the next lock and marked uncertain.
  next->status = Status::sending;
  if (auto saved = locked->save(); !saved) return err(std::move(saved).error());

  *next = run(*next, *job, credentials, transport);
  // Records the outcome over the earlier sending state. An error from this save does not mean that
  // nothing was sent, since run() has already finished.
  if (auto saved = locked->save(); !saved) return err(std::move(saved).error());
  return *job;
}

// Asks the webhook receiver again about one delivery, chosen by its position in the job. A missing
// confirmation is refused before the lock is taken, and the state test comes before any use of the
// transport.
StoreResult<Job> Store::poll_with(std::string_view id, std::uint64_t index,
                                  const Credentials& credentials, bool confirmed,
                                  Transport& transport) const {
  if (!confirmed) return err(Error{"confirmation", "Confirm the remote status check."});
  auto locked = lock();
  if (!locked) return err(std::move(locked).error());
  Job* job = find_job(*locked, id);
  if (!job) return err(not_found());
  if (index >= job->deliveries.size()) return err(bad_index());
  Delivery& delivery = job->deliveries[index];
  if (delivery.target.platform != Platform::webhook ||
      (delivery.status != Status::accepted && delivery.status != Status::unknown))
    return err(Error{"state", "Only accepted or uncertain Webhook deliveries can be checked."});

  // The last argument hands over the stored delivery, which is what separates this call from the
  // first send in run(). The answer goes into its own object so that the stored one can survive an
  // inconclusive check.
  Delivery answer = webhook::deliver(delivery.target, *job, credentials, transport, &delivery);
  // An unknown answer replaces only the message. A delivery that was accepted before the check is
  // still accepted after it, so it can be checked again; any other status replaces the whole
  // delivery.
  if (answer.status == Status::unknown) {
    // A check that could not even be sent (no secret, say) keeps the sentence
    // that says why; only an answer that settled nothing is "not verified".
    delivery.message = answer.message == webhook::not_verified ? not_checked : answer.message;
  } else {
    delivery = std::move(answer);
  }
  if (auto saved = locked->save(); !saved) return err(std::move(saved).error());
  return *job;
}

// Applies one user action to a stored job. Archive and cancel ignore the index, while retry and
// reviewed need it. Archive saves and returns on its own because its job is gone afterwards; the
// other operations change the job in place and meet at the shared reply and save at the end.
StoreResult<nlohmann::json> Store::action(std::string_view id, std::string_view operation,
                                          std::optional<std::uint64_t> index) const {
  auto locked = lock();
  if (!locked) return err(std::move(locked).error());
  Job* job = find_job(*locked, id);
  if (!job) return err(not_found());

  if (operation == "archive") {
    // These four statuses are the ones still waiting for a send, an answer or a decision by the
    // user. A single such delivery keeps the whole job in the history.
    const bool pending = std::any_of(job->deliveries.begin(), job->deliveries.end(), [](const Delivery& d) {
      return d.status == Status::queued || d.status == Status::sending ||
             d.status == Status::accepted || d.status == Status::unknown;
    });
    if (pending)
      return err(Error{"state", "Resolve or cancel pending deliveries before archiving."});
    auto& jobs = locked->database.jobs;
    // Subtracting the start of the array from the pointer gives the job's index, so the third job
    // yields 2. After the erase the pointer no longer refers to this job and must not be used.
    jobs.erase(jobs.begin() + (job - jobs.data()));
    if (auto saved = locked->save(); !saved) return err(std::move(saved).error());
    return nlohmann::json{{"archived", true}};
  }

  if (operation == "cancel") {
    // Only queued deliveries change; one that is sending or already finished keeps its state. A
    // job with nothing queued is not an error and still gets the normal reply.
    for (Delivery& delivery : job->deliveries) {
      if (delivery.status == Status::queued) {
        delivery.status = Status::cancelled;
        delivery.message = "Cancelled before sending.";
      }
    }
  } else if (operation == "retry" || operation == "reviewed") {
    if (!index || *index >= job->deliveries.size()) return err(bad_index());
    Delivery& delivery = job->deliveries[*index];
    const Status status = delivery.status;
    // Retry covers only failed and cancelled deliveries. An unknown one may already have reached
    // its destination, so putting it back in the queue could send the content twice; it has to be
    // checked or marked reviewed instead. Retry itself sends nothing: the delivery waits for the
    // next run_with.
    if (operation == "retry" && (status == Status::failed || status == Status::cancelled)) {
      delivery.status = Status::queued;
      delivery.message = "Ready for another attempt.";
    } else if (operation == "reviewed" && (status == Status::needs_review ||
                                           status == Status::unknown ||
                                           // An accepted webhook delivery can otherwise never
                                           // settle, and its job never be archived.
                                           status == Status::accepted)) {
      delivery.status = Status::reviewed;
      delivery.message = "Marked reviewed by you. Public publication is not verified.";
    } else {
      return err(Error{"state",
                       "This delivery cannot perform that action. Unknown results must be checked "
                       "on the platform."});
    }
  } else {
    return err(Error{"invalid", "Unknown publishing operation."});
  }

  // Built first so that a job which cannot be turned into JSON ends the action before anything is
  // saved.
  auto reply = job_reply(*job);
  if (!reply) return reply;
  if (auto saved = locked->save(); !saved) return err(std::move(saved).error());
  return reply;
}

}  // namespace quorvalex_publisher
