// Storing a new job: the snapshot's checks, then the history under the lock.

#include <algorithm>

#include "adapters/outcome.hpp"
#include "ascii.hpp"
#include "jobs/text_rules.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/overseas.hpp"
#include "quorvalex_publisher/store.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher {
namespace {

using quorvalex_core::err;

// The title limit counts code points, while the other limits count bytes. A title of 120
// characters at three bytes each takes 360 bytes and still passes.
constexpr std::size_t max_id_bytes = 80;
constexpr std::size_t max_title_code_points = 120;
constexpr std::size_t max_endpoint_bytes = 1024;
constexpr std::size_t max_field_bytes = 200;

Error invalid(const char* message) { return Error{"invalid", message}; }

// Accepts ASCII letters, digits and hyphens only, so an underscore or a space is refused. The
// empty test is needed because all_of is true for an empty range.
bool valid_id(std::string_view id) {
  return !id.empty() && id.size() <= max_id_bytes &&
         std::all_of(id.begin(), id.end(),
                     [](unsigned char c) { return ascii::alnum(c) || c == '-'; });
}

// Two webhook receivers are the same when their addresses normalise alike,
// or when neither is an address.
bool same_receiver(const Target& a, const Target& b) {
  // If just one of the two parses, the receivers count as different. The normalised forms are
  // compared only when both do.
  const auto first = quorvalex_core::url::parse(a.endpoint);
  const auto second = quorvalex_core::url::parse(b.endpoint);
  if (!first && !second) return true;
  return first && second && first->href() == second->href();
}

// Checks targets[index] on its own and against the targets before it. As check_submission calls it
// for indexes from 0 upwards, each pair is compared once: index 2 looks at 0 and 1, and 32 targets
// need at most 496 comparisons.
quorvalex_core::Result<void, Error> check_target(const std::vector<Target>& targets,
                                                 std::size_t index) {
  const Target& target = targets[index];
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    const Target& other = targets[earlier];
    // Webhook targets may repeat as long as their receivers differ. Any other platform may appear
    // once, whatever its mode or endpoint.
    if (target.platform == Platform::webhook) {
      if (other.platform == Platform::webhook && same_receiver(target, other))
        return err(invalid("Choose each Webhook endpoint once."));
    } else if (other.platform == target.platform) {
      return err(invalid("Choose each platform once."));
    }
  }
  if (target.endpoint.size() > max_endpoint_bytes || target.username.size() > max_field_bytes ||
      target.thumbnail.size() > max_field_bytes)
    return err(invalid("Connection settings are too long."));
  // The adapter's list decides which modes a platform offers, so a new mode has to be added there
  // before a submission can use it.
  const auto modes = adapter(target.platform).modes;
  if (std::find(modes.begin(), modes.end(), target.mode) == modes.end())
    return err(invalid("This destination does not support that delivery mode."));
  if (target.platform == Platform::webhook) {
    if (!target.username.empty() || !target.thumbnail.empty())
      return err(invalid("Webhook destinations use only an endpoint and a session signing secret."));
    // A webhook target in another mode, such as simulation, may leave the endpoint empty. Once an
    // endpoint is given it must be valid in every mode.
    if (target.mode == Mode::webhook || !target.endpoint.empty()) {
      if (auto address = webhook::endpoint(target.endpoint); !address)
        return err(std::move(address).error());
    }
  }
  if (auto checked = overseas::validate_target(target); !checked) return checked;
  // The site address is required for drafts only; other WordPress modes pass this step without
  // one.
  if (target.platform == Platform::wordpress && target.mode == Mode::draft) {
    if (auto site = wordpress_url(target.endpoint); !site) return err(std::move(site).error());
  }
  if (target.platform == Platform::wechat && target.mode == Mode::draft &&
      text::blank(target.thumbnail))
    return err(invalid("WeChat drafts require an uploaded thumbnail media ID."));
  return {};
}

quorvalex_core::Result<void, Error> check_submission(const Submission& submission) {
  if (!valid_id(submission.id))
    return err(invalid("Use a request ID of up to 80 letters, digits or hyphens."));
  // Blank means nothing but white space, so a title of three spaces fails like an empty one. The
  // content is limited by its size in bytes.
  if (text::blank(submission.title) ||
      text::code_points(submission.title) > max_title_code_points ||
      text::blank(submission.markdown) || submission.markdown.size() > max_markdown_bytes)
    return err(invalid("Use a title up to 120 characters and content up to 256 KiB."));
  if (submission.targets.empty() || submission.targets.size() > max_targets)
    return err(invalid("Choose one to 32 destinations."));
  // Stops at the first target that fails, so the user sees one error at a time, in the order of
  // the targets.
  for (std::size_t i = 0; i < submission.targets.size(); ++i) {
    if (auto checked = check_target(submission.targets, i); !checked) return checked;
  }
  return {};
}

}  // namespace

// Stores a snapshot as a new job with every delivery queued; sending is left to run_with. The
// checks run before the lock is taken, so a malformed submission never waits for it.
StoreResult<Job> Store::submit(const Submission& submission) const {
  if (auto checked = check_submission(submission); !checked) return err(std::move(checked).error());

  auto locked = lock();
  if (!locked) return err(std::move(locked).error());
  auto& jobs = locked->database.jobs;
  const auto stored = std::find_if(jobs.begin(), jobs.end(),
                                   [&](const Job& job) { return job.submission.id == submission.id; });
  if (stored != jobs.end()) {
    // Makes a repeated request harmless: the same ID with the same content returns the stored job,
    // including any progress its deliveries have made. This comes before the limit test, so a
    // repeat still succeeds when the history is full.
    if (stored->submission == submission) return *stored;
    return err(Error{"conflict", "This request ID already belongs to another snapshot."});
  }
  if (jobs.size() >= max_jobs)
    return err(Error{"limit", "Publishing history is full. Archive finished jobs first."});

  Job job;
  job.submission = submission;
  // A clock that gives no time does not block the submission; the job is stored with 0 instead.
  job.created_at = outcome::now_seconds().value_or(0);
  // One delivery per target in the same order, so position i in deliveries belongs to position i
  // in targets. poll_with and action address deliveries by that position.
  for (const Target& target : submission.targets)
    job.deliveries.push_back(outcome::start(target, Status::queued, "Ready for review."));
  // New jobs go to the front, which keeps the history newest first.
  jobs.insert(jobs.begin(), job);
  if (auto saved = locked->save(); !saved) return err(std::move(saved).error());
  return job;
}

}  // namespace quorvalex_publisher
