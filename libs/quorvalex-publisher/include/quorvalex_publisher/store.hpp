#pragma once
// The publishing history on disk, one folder per profile:
//
//   "publisher.lock"            the lock file: created empty, never written or removed
//   "jobs.json"                 one Database record, compact, keys sorted, no trailing newline
//   "jobs.v<N>.backup.json"     a byte copy of a version 1-3 history, taken before its
//                               first rewrite as version 4; never replaced
//   ".tmp" + 6 letters/digits   a save or backup in progress (0600, exclusive create)
//
// Every operation that reads or changes the history holds a Locked from start
// to answer, across any network call of a delivery: the lock is flock(2) on
// "publisher.lock", exclusive and non-blocking, so a second operation of this
// or any other process fails at once with "busy". Nothing is cached: each
// lock reads the history again. Every descriptor is close-on-exec, so a
// program started meanwhile (a browser opened on a link) cannot keep the lock.

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"
#include "quorvalex_publisher/error.hpp"
#include "quorvalex_publisher/records.hpp"
#include "quorvalex_publisher/transport.hpp"

namespace quorvalex_publisher {

template <class T>
using StoreResult = quorvalex_core::Result<T, Error>;

// The largest "jobs.json" that is read; one byte more is "too large".
inline constexpr std::uint64_t max_history_bytes = 33554432;

inline constexpr std::size_t max_jobs = 100;
inline constexpr std::size_t max_targets = 32;
inline constexpr std::size_t max_markdown_bytes = 262144;

inline constexpr const char* interrupted_delivery_message =
    "Interrupted delivery. Check the platform before creating another draft.";

// The open, locked history of one operation. Dropping it releases the lock.
class Locked {
 public:
  Locked(Locked&& other) noexcept;
  Locked& operator=(Locked&& other) noexcept;
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked();

  // The history as read. Its version is the one on disk: the version read at
  // lock time, and history_version once a save has succeeded.
  Database database;

  const std::string& root() const { return root_; }

  // Writes `database` to "jobs.json" (a version 1-3 history is first copied
  // to its backup, once). Keeps the lock; may be called again. On failure
  // "jobs.json" is as it was and no temporary file is left.
  StoreResult<void> save();

 private:
  friend class Store;
  Locked(std::string root, int lock_fd, Database database);

  std::string root_;
  int lock_fd_ = -1;
};

class Store {
 public:
  // Makes the folder usable: creates it and its parents, then sets it to
  // 0700 (also when it existed). Failure: code "storage".
  static StoreResult<Store> create(std::string root);

  const std::string& root() const { return root_; }

  // Takes the lock, reads the history and turns every delivery left in
  // "sending" (the process ended during a send) into "unknown", saving that
  // at once. Failure: code "storage" or "busy"; the lock is then released.
  StoreResult<Locked> lock() const;

  // Every stored job, newest first, read under the lock.
  StoreResult<std::vector<Job>> list() const;

  // ---- Job life (jobs.cpp). Each is one operation under the lock; nothing
  // ---- runs by itself and nothing is retried.

  // Checks and stores a new job, or answers the identical one stored already.
  StoreResult<Job> submit(const Submission& submission) const;

  // Runs the first queued delivery of the job (remote modes only when
  // confirmed), saving "sending" before any work, and answers the job.
  StoreResult<Job> run_with(std::string_view id, const Credentials& credentials, bool confirmed,
                            Transport& transport) const;

  // Asks a webhook receiver for the status of one delivery.
  StoreResult<Job> poll_with(std::string_view id, std::uint64_t index,
                             const Credentials& credentials, bool confirmed,
                             Transport& transport) const;

  // "cancel", "archive", "retry" or "reviewed". `index` is none when the
  // request gave one that names no delivery. Answers the job, or
  // {"archived": true}.
  StoreResult<nlohmann::json> action(std::string_view id, std::string_view operation,
                                     std::optional<std::uint64_t> index) const;

 private:
  explicit Store(std::string root) : root_(std::move(root)) {}

  std::string root_;
};

}  // namespace quorvalex_publisher
