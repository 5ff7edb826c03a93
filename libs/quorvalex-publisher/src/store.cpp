/*
 * Keeps the publishing history in a JSON file and lets one holder at a time work on it.
 * Store::create prepares the folder, and Store::lock takes a non-blocking file lock, loads the
 * history and hands both over as a Locked. The holder changes the database member and calls
 * save(), which replaces the file; destroying the Locked gives up the lock. Changes that were not
 * saved are lost at that point.
 */
#include "quorvalex_publisher/store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "quorvalex_core/error.hpp"
#include "quorvalex_core/fs/regular_file.hpp"
#include "quorvalex_core/fs/temp_file.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher {

using quorvalex_core::err;
using quorvalex_core::ErrorKind;
using quorvalex_core::fs::read_regular_file;
using quorvalex_core::fs::ReadStep;
using quorvalex_core::fs::TempFile;
using quorvalex_core::paths::join;

namespace {

// The lock sits on its own file because save() puts a new file in the place of the history. A
// flock on the replaced file would not keep out a process that opens the new one.
constexpr const char* lock_name = "publisher.lock";
constexpr const char* history_name = "jobs.json";

Error storage(const char* message) { return Error{"storage", message}; }

// The descriptor of "publisher.lock"; closing it releases the flock.
class LockFd {
 public:
  explicit LockFd(int fd) : fd_(fd) {}
  LockFd(const LockFd&) = delete;
  LockFd& operator=(const LockFd&) = delete;
  ~LockFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Gives the descriptor to the caller and leaves -1 behind, so the destructor no longer closes it
  // and the lock stays held.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads "jobs.json". nullopt when it does not exist.
StoreResult<std::optional<Database>> read_history(const std::string& path) {
  auto bytes = read_regular_file(path, max_history_bytes);
  if (!bytes) {
    const auto& failure = bytes.error();
    // Only a file that is not there counts as an empty history. Any other failure is reported,
    // since treating it as empty would let the next save overwrite jobs that merely could not be
    // read.
    if (failure.step == ReadStep::Open && failure.error.kind == ErrorKind::NotFound) {
      return std::optional<Database>{};
    }
    if (failure.step == ReadStep::TooLarge) {
      return err(storage("Publishing history is too large."));
    }
    return err(storage("Could not read publishing history."));
  }
  std::optional<Database> database = strict_json::read_bytes<Database>(*bytes);
  if (!database) {
    return err(storage("Publishing history is damaged; preserve it before recovery."));
  }
  // With history_version at 4, versions 1 to 4 are loaded, while 0 and 5 are refused.
  if (database->version < 1 || database->version > history_version) {
    return err(storage("This publishing history version is not supported."));
  }
  return database;
}

bool entry_exists(const std::string& path) {
  // lstat does not follow links, so a dangling symbolic link counts as an entry too. Any lstat
  // failure counts as no entry.
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// A byte copy of the current "jobs.json" under `backup`, never over an
// existing entry.
StoreResult<void> back_up(const std::string& root, const std::string& backup) {
  auto temp = TempFile::create_in(root);
  if (!temp) return err(storage("Could not back up publishing history."));
  auto bytes = read_regular_file(join(root, history_name), max_history_bytes);
  if (!bytes) {
    const ReadStep step = bytes.error().step;
    if (step == ReadStep::Read || step == ReadStep::TooLarge) {
      return err(storage("Could not back up publishing history."));
    }
    return err(storage("Could not read publishing history."));
  }
  // The bytes are synced before the file gets its final name, so that the backup name does not
  // appear ahead of its content.
  if (!temp->write_all(*bytes) || !temp->sync()) {
    return err(storage("Could not back up publishing history."));
  }
  if (!temp->persist_noreplace(backup)) {
    return err(storage("Could not preserve publishing history backup."));
  }
  return {};
}

}  // namespace

// ---- Locked

Locked::Locked(std::string root, int lock_fd, Database loaded)
    : database(std::move(loaded)), root_(std::move(root)), lock_fd_(lock_fd) {}

// The source is left with -1; otherwise its destructor would close the shared descriptor and
// release the lock under the new owner.
Locked::Locked(Locked&& other) noexcept
    : database(std::move(other.database)),
      root_(std::move(other.root_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)) {}

Locked& Locked::operator=(Locked&& other) noexcept {
  // Without this test a self-move would close the descriptor and lose the lock.
  if (this != &other) {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    database = std::move(other.database);
    root_ = std::move(other.root_);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
  }
  return *this;
}

Locked::~Locked() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

StoreResult<void> Locked::save() {
  const std::string history = join(root_, history_name);
  // The first save after loading an older history keeps a copy of the old file. A database loaded
  // as version 2, for example, is backed up to "jobs.v2.backup.json", and a failed backup stops
  // the save before the history is touched.
  if (database.version >= 1 && database.version < history_version) {
    const std::string backup =
        join(root_, "jobs.v" + std::to_string(database.version) + ".backup.json");
    // A backup left by an earlier attempt is kept as it is, so a save can be repeated after a
    // failed commit.
    if (!entry_exists(backup) && entry_exists(history)) {
      if (auto backed_up = back_up(root_, backup); !backed_up) return backed_up;
    }
  }

  std::string text;
  // dump() throws when a string is not valid UTF-8.
  try {
    text = nlohmann::json(database).dump();
  } catch (const nlohmann::json::exception&) {
    return err(storage("Could not save publishing history."));
  }
  auto temp = TempFile::create_in(root_);
  if (!temp) return err(storage("Could not save publishing history."));
  if (!temp->write_all(text) || !temp->sync()) {
    return err(storage("Could not save publishing history."));
  }
  if (!temp->persist(history)) return err(storage("Could not commit publishing history."));
  // The file on disk is now version 4: a later save must not copy it into
  // an old version's backup.
  database.version = history_version;
  return {};
}

// ---- Store

StoreResult<Store> Store::create(std::string root) {
  // An empty path names no folder to create; setting its permission then fails.
  if (!root.empty()) {
    // The return value is of no use here, as it is false for a folder that already exists; the
    // error code and the directory test decide.
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error || !std::filesystem::is_directory(root, error)) {
      return err(storage("Could not create Publisher storage."));
    }
  }
  // Applies to an existing folder as well, so each create() sets the mode back to owner-only.
  if (::chmod(root.c_str(), 0700) != 0) {
    return err(storage("Could not protect Publisher storage."));
  }
  return Store(std::move(root));
}

StoreResult<Locked> Store::lock() const {
  // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which would
  // hold the lock for as long as that program runs.
  LockFd lock_fd(::open(join(root_, lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock_fd.get() < 0) return err(storage("Publisher storage is unavailable."));
  // Any failure counts as busy: EWOULDBLOCK is another holder, and anything
  // else means the lock cannot be had now either.
  if (::flock(lock_fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return err(Error{"busy", "Publisher is busy. Try again shortly."});
  }

  // Read only once the lock is held, so no other holder can save in between. On an early return
  // LockFd releases the lock.
  auto history = read_history(join(root_, history_name));
  if (!history) return err(std::move(history).error());
  Database database = history->value_or(Database{});

  bool interrupted = false;
  for (Job& job : database.jobs) {
    for (Delivery& delivery : job.deliveries) {
      // A delivery still marked as sending has no recorded outcome: it may or may not have
      // arrived. It therefore becomes unknown and not failed.
      if (delivery.status == Status::sending) {
        delivery.status = Status::unknown;
        delivery.message = interrupted_delivery_message;
        interrupted = true;
      }
    }
  }

  Locked locked(root_, lock_fd.release(), std::move(database));
  // Taking the lock writes to disk only if a delivery was changed above. If that save fails, the
  // lock is released and the caller gets the error.
  if (interrupted) {
    if (auto saved = locked.save(); !saved) return err(std::move(saved).error());
  }
  return locked;
}

// Goes through lock(), so even listing can report busy and can rewrite interrupted deliveries.
StoreResult<std::vector<Job>> Store::list() const {
  auto locked = lock();
  if (!locked) return err(std::move(locked).error());
  return std::move(locked->database.jobs);
}

}  // namespace quorvalex_publisher
