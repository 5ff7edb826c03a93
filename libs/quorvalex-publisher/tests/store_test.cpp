/*
 * Exercises the publishing history on a real folder: creation, locking, reading, migration with a
 * backup, recovery of interrupted deliveries and failing writes. Each test gets its own store in a
 * temporary folder, prepares the history file with the helpers, and then goes through `list()` or
 * `lock()`, with `save()` called on the held lock. Results are compared as exact sentences and
 * exact file bytes, and the folder listing reveals stray files. Forked children are used where
 * another process or a process-wide limit is needed.
 */
#include "quorvalex_publisher/store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace qp = quorvalex_publisher;
namespace fs = std::filesystem;
using nlohmann::json;

// POSIX leaves this declaration to the program; it passes the current environment to
// `posix_spawn`.
extern char** environ;

namespace {

// The sentences are spelled out here, not taken from the store, so a changed wording fails the
// tests.
const std::string damaged = "Publishing history is damaged; preserve it before recovery.";
const std::string unsupported = "This publishing history version is not supported.";
const std::string busy = "Publisher is busy. Try again shortly.";

// Binary mode keeps the comparison exact to the byte. A file that can't be opened gives an empty
// string, so tests check existence separately where that matters.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // Replaces the previous content, and the temporary stream closes the file before the store looks
  // at it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Builds one target and one delivery per status, so both lists have the same length and order. The
// fixed time keeps the written bytes the same from run to run.
qp::Job job(const std::string& id, std::vector<qp::Status> statuses) {
  qp::Job job;
  job.submission = {id, "Title " + id, "# Body", {}};
  job.created_at = 1700000000;
  for (qp::Status status : statuses) {
    qp::Target target{qp::Platform::ghost, qp::Mode::draft, "https://blog.example", "", ""};
    job.submission.targets.push_back(target);
    job.deliveries.push_back({target, status, "Waiting.", std::nullopt, std::nullopt});
  }
  return job;
}

// A history file as an older version wrote it: spaced out, with a key that
// this version does not know.
std::string old_history(int version, const std::vector<qp::Job>& jobs) {
  // The indentation, the final newline and the extra key make these bytes differ from what
  // `version4` gives, so a rewrite of the file can't go unnoticed.
  return json{{"version", version}, {"jobs", jobs}, {"written_by", "old"}}.dump(1) + "\n";
}

// "jobs.json" as this version writes it.
std::string version4(const std::vector<qp::Job>& jobs) {
  return json{{"jobs", jobs}, {"version", 4}}.dump();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no guaranteed order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a forked child and answers what it wrote back.
std::string in_child(const std::function<std::string()>& body) {
  // The answer travels through this pipe because changes the child makes to its memory are not
  // visible to the parent.
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // The child then leaves through `_exit`, which skips the exit handlers and static destructors
    // copied from the parent, and it never returns into the test runner.
    const std::string answer = body();
    (void)!::write(out[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string answer;
  char buffer[256];
  // Reading ends only when no write end is open, which is why the parent closes its own copy
  // first. Draining the pipe before waiting also keeps a child with a long answer from blocking on
  // a full pipe.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return answer;
}

// Turns a result into one comparable text: "ok" for a success, otherwise the code and the message,
// as in "busy: Publisher is busy. Try again shortly."
template <class T>
std::string outcome(const qp::StoreResult<T>& result) {
  return result ? "ok" : result.error().code + ": " + result.error().message;
}

// Gives each test a fresh store under a unique folder. `root_` is one level below `base_`, so
// creating it is part of the setup and tests can place other files beside it.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` writes the chosen name over the six X characters, so this must be a modifiable
    // array rather than a pointer to a literal.
    char pattern[] = "/tmp/pubstore-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "profile";
    auto store = qp::Store::create(root_.string());
    ASSERT_TRUE(store) << outcome(store);
    store_.emplace(std::move(*store));
  }
  void TearDown() override { fs::remove_all(base_); }

  const qp::Store& store() const { return *store_; }
  fs::path history() const { return root_ / "jobs.json"; }

  fs::path base_;
  fs::path root_;
  // Optional because the store comes from `create`, which can fail, and so exists only once
  // `SetUp` has succeeded.
  std::optional<qp::Store> store_;
};

mode_t mode_of(const fs::path& path) {
  // Zeroed first, so a failed `stat` gives mode 0 and not a leftover value.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Keeps the permission bits along with setuid, setgid and sticky, and drops the file type.
  return info.st_mode & 07777;
}

}  // namespace

TEST_F(StoreTest, CreateMakesAndProtectsTheFolder) {
  const fs::path deep = base_ / "a" / "b" / "c";
  ASSERT_TRUE(qp::Store::create(deep.string() + "/"));
  EXPECT_EQ(mode_of(deep), 0700u);
  ::chmod(deep.c_str(), 0755);
  // Creating a store on an existing folder must tighten its mode again, here from 0755 back to
  // 0700.
  ASSERT_TRUE(qp::Store::create(deep.string()));
  EXPECT_EQ(mode_of(deep), 0700u);

  // A regular file blocks creation both as a parent of the folder and in place of the folder
  // itself.
  write_file(base_ / "file", "x");
  EXPECT_EQ(outcome(qp::Store::create((base_ / "file" / "sub").string())),
            "storage: Could not create Publisher storage.");
  EXPECT_EQ(outcome(qp::Store::create((base_ / "file").string())),
            "storage: Could not create Publisher storage.");
  EXPECT_EQ(outcome(qp::Store::create("")), "storage: Could not protect Publisher storage.");
}

TEST_F(StoreTest, EmptyFolderListsNothingAndWritesNothing) {
  auto jobs = store().list();
  ASSERT_TRUE(jobs) << outcome(jobs);
  EXPECT_TRUE(jobs->empty());
  // Even a listing takes the lock, so the empty lock file appears, but no history is created.
  EXPECT_EQ(names_in(root_), std::vector<std::string>{"publisher.lock"});
  EXPECT_EQ(read_file(root_ / "publisher.lock"), "");

  auto locked = store().lock();
  ASSERT_TRUE(locked);
  // With no history file the database starts at version 1. The first save still makes no version 1
  // backup, because there are no old bytes to keep.
  EXPECT_EQ(locked->database.version, 1);
  locked->database.jobs.push_back(job("a", {qp::Status::queued}));
  ASSERT_TRUE(locked->save());
  EXPECT_EQ(names_in(root_), (std::vector<std::string>{"jobs.json", "publisher.lock"}));
  EXPECT_EQ(read_file(history()), version4(locked->database.jobs));
}

TEST_F(StoreTest, OldHistoryIsBackedUpOnceByTheFirstSave) {
  const std::vector<qp::Job> jobs{job("b", {qp::Status::published}),
                                  job("a", {qp::Status::failed})};
  const std::string original = old_history(3, jobs);
  write_file(history(), original);

  auto listed = store().list();
  ASSERT_TRUE(listed) << outcome(listed);
  EXPECT_EQ(*listed, jobs);
  // Listing an old history converts it in memory alone; the file stays as it was until a save.
  EXPECT_EQ(read_file(history()), original);
  EXPECT_FALSE(fs::exists(root_ / "jobs.v3.backup.json"));

  {
    auto locked = store().lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->database.version, 3);
    locked->database.jobs.insert(locked->database.jobs.begin(), job("c", {qp::Status::queued}));
    ASSERT_TRUE(locked->save());
    EXPECT_EQ(read_file(root_ / "jobs.v3.backup.json"), original);
    // A successful save also raises the version in memory, and the second save below depends on
    // that to skip the backup.
    EXPECT_EQ(locked->database.version, 4);
    const std::string saved = read_file(history());
    EXPECT_EQ(saved, version4(locked->database.jobs));
    // The saved form ends with the closing brace, without the newline that the old file had.
    EXPECT_EQ(saved.back(), '}');

    // A second save under the same lock has a version 4 file behind it:
    // it must not make a backup of that.
    fs::remove(root_ / "jobs.v3.backup.json");
    ASSERT_TRUE(locked->save());
    EXPECT_FALSE(fs::exists(root_ / "jobs.v3.backup.json"));
  }
  auto again = store().lock();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->database.version, 4);
  EXPECT_EQ(again->database.jobs.size(), 3u);
}

TEST_F(StoreTest, AnExistingBackupIsNeverReplaced) {
  const std::string original = old_history(1, {job("a", {qp::Status::queued})});
  write_file(history(), original);
  // The content is deliberately not a history, so any overwrite would show.
  write_file(root_ / "jobs.v1.backup.json", "keep");

  auto locked = store().lock();
  ASSERT_TRUE(locked);
  ASSERT_TRUE(locked->save());
  EXPECT_EQ(read_file(root_ / "jobs.v1.backup.json"), "keep");
  // An existing backup does not hold up the save: the history itself is still replaced.
  EXPECT_NE(read_file(history()), original);
  EXPECT_EQ(names_in(root_),
            (std::vector<std::string>{"jobs.json", "jobs.v1.backup.json", "publisher.lock"}));
}

TEST_F(StoreTest, UnreadableHistoriesAreRefusedAndLeftAlone) {
  struct Case {
    std::string bytes;
    std::string answer;
  };
  // Versions 0, 5 and 255 fit the field and are called unsupported, while 256 can't be read as a
  // version and counts as damage. Whitespace after the value is accepted, but other trailing bytes
  // are not. The row with an explicit length of 26 has 23 bytes of JSON and three NUL bytes;
  // without the length the string would end at the first NUL.
  const Case cases[] = {
      {"", damaged},
      {"  \n", damaged},
      {R"({"jobs":[],"version":4}{})", damaged},
      {R"({"jobs":[],"version":4} x)", damaged},
      {"{\"jobs\":[],\"version\":4} \n", "ok"},
      {"\xEF\xBB\xBF{\"jobs\":[],\"version\":4}", damaged},
      {std::string("{\"jobs\":[],\"version\":4}\0\0\0", 26), damaged},
      {R"({"jobs":[],"jobs":[],"version":4})", damaged},
      {R"({"jobs":[],"version":0})", unsupported},
      {R"({"jobs":[],"version":5})", unsupported},
      {R"({"jobs":[],"version":255})", unsupported},
      {R"({"jobs":[],"version":256})", damaged},
      {R"({"jobs":[],"version":4.0})", damaged},
      {R"({"jobs":[],"version":-1})", damaged},
      {R"({"jobs":[],"version":-0})", damaged},
      {R"({"jobs":[{"submission":{"id":"a","title":"","markdown":"","targets":[]},"created_at":-1}],"version":4})",
       damaged},
      {R"({"jobs":[{"submission":{"id":"a","title":"","markdown":"","targets":[{"platform":"ghost","mode":"draft","site":"x"}]},"created_at":1}],"version":4})",
       damaged},
      {R"([4,[]])", "ok"},
  };
  for (const Case& c : cases) {
    write_file(history(), c.bytes);
    const std::string expected = c.answer == "ok" ? "ok" : "storage: " + c.answer;
    EXPECT_EQ(outcome(store().lock()), expected) << c.bytes;
    // The failure released the lock: a second attempt answers the same, not busy.
    EXPECT_EQ(outcome(store().lock()), expected) << c.bytes;
    // Holds for the accepted rows too: taking the lock does not rewrite a history that needs no
    // recovery.
    EXPECT_EQ(read_file(history()), c.bytes);
  }
  EXPECT_EQ(names_in(root_), (std::vector<std::string>{"jobs.json", "publisher.lock"}));
}

TEST_F(StoreTest, SizeLimitIsExact) {
  std::string bytes = R"({"jobs":[],"version":4})";
  // Trailing spaces are valid after the JSON value, so the 23-byte text can be padded to exactly
  // the limit and stay readable; one more space goes over it.
  bytes.resize(qp::max_history_bytes, ' ');
  write_file(history(), bytes);
  EXPECT_EQ(outcome(store().list()), "ok");
  write_file(history(), bytes + " ");
  EXPECT_EQ(outcome(store().list()), "storage: Publishing history is too large.");
}

TEST_F(StoreTest, HistoryThatIsNotARegularFileIsNotRead) {
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
  // instead of answering.
  ASSERT_EQ(::mkfifo(history().c_str(), 0600), 0);
  EXPECT_EQ(outcome(store().lock()), "storage: Could not read publishing history.");
  fs::remove(history());
  fs::create_directory(history());
  EXPECT_EQ(outcome(store().lock()), "storage: Could not read publishing history.");
}

TEST_F(StoreTest, InterruptedDeliveryBecomesUnknownAndIsSavedAtOnce) {
  const std::string original =
      old_history(2, {job("a", {qp::Status::sending, qp::Status::queued, qp::Status::sending})});
  write_file(history(), original);

  // This is the case where a listing does write: the recovered statuses are saved under the same
  // lock, before the jobs are returned.
  auto jobs = store().list();
  ASSERT_TRUE(jobs) << outcome(jobs);
  const auto& deliveries = (*jobs)[0].deliveries;
  EXPECT_EQ(deliveries[0].status, qp::Status::unknown);
  EXPECT_EQ(deliveries[0].message, qp::interrupted_delivery_message);
  // A queued delivery had not started, so it keeps its status and message; just the two that were
  // being sent become unknown.
  EXPECT_EQ(deliveries[1].status, qp::Status::queued);
  EXPECT_EQ(deliveries[1].message, "Waiting.");
  EXPECT_EQ(deliveries[2].status, qp::Status::unknown);

  // Recovery goes through the normal save, so an old history is backed up first, with the
  // interrupted statuses still in it.
  EXPECT_EQ(read_file(root_ / "jobs.v2.backup.json"), original);
  EXPECT_EQ(read_file(history()), version4(*jobs));
}

TEST_F(StoreTest, SecondLockIsBusyInThisProcessAndInAnother) {
  auto first = store().lock();
  ASSERT_TRUE(first);
  EXPECT_EQ(outcome(store().lock()), "busy: " + busy);
  // A separate store object on the same folder meets the same lock, so exclusion does not depend
  // on sharing one `Store`.
  auto other = qp::Store::create(root_.string());
  EXPECT_EQ(outcome(other->list()), "busy: " + busy);
  EXPECT_EQ(in_child([&] { return outcome(store().lock()); }), "busy: " + busy);

  first = store().lock();  // tried while the old lock is still held
  EXPECT_EQ(outcome(first), "busy: " + busy);
  // The assignment replaced the held lock with the error, which released it; from here both
  // processes can lock again.
  EXPECT_EQ(outcome(store().lock()), "ok");
  EXPECT_EQ(in_child([&] { return outcome(store().lock()); }), "ok");
}

TEST_F(StoreTest, ProgramStartedWhileLockedDoesNotKeepTheLock) {
  // Declared outside the block because the child must outlive the lock and be stopped afterwards.
  pid_t child = 0;
  {
    auto locked = store().lock();
    ASSERT_TRUE(locked);
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {sleep_path, seconds, nullptr};
    // The child sleeps for 60 seconds, far past the end of the block. If it inherited an open
    // descriptor that carries the lock, the attempt below would answer busy.
    ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  }
  EXPECT_EQ(outcome(store().lock()), "ok");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(StoreTest, FailedSaveAnswersItsSentenceAndChangesNothing) {
  struct Case {
    std::string name;
    std::string history;
    bool interrupted;  // the failing save is the recovery inside lock()
    std::string answer;
  };
  // Each row fails at a different step: a version 4 history goes straight to the save, a version 3
  // history stops at its backup, and a delivery left as sending makes `lock()` itself save.
  const Case cases[] = {
      {"save", version4({job("a", {qp::Status::queued})}), false,
       "storage: Could not save publishing history."},
      {"backup", old_history(3, {job("a", {qp::Status::queued})}), false,
       "storage: Could not back up publishing history."},
      {"recovery", version4({job("a", {qp::Status::sending})}), true,
       "storage: Could not save publishing history. | storage: Could not save publishing history."},
  };
  for (const Case& c : cases) {
    write_file(history(), c.history);
    // The limit and the signal setting apply to a whole process, so they are set in a child and
    // leave the other tests alone.
    const std::string answer = in_child([&] {
      // Tests run as root, so a write limit stands in for an unwritable disk.
      ::signal(SIGXFSZ, SIG_IGN);
      // File writes past 64 bytes fail, and each of these histories is longer than that. The
      // signal is ignored because it would otherwise end the process instead of letting the write
      // return an error. The pipe that carries the answer is not subject to this limit.
      const rlimit limit{64, 64};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto locked = store().lock();
      // A failed lock released the lock: trying again is not busy.
      if (c.interrupted || !locked) return outcome(locked) + " | " + outcome(store().lock());
      locked->database.jobs.push_back(job("b", {qp::Status::queued}));
      return outcome(locked->save());
    });
    EXPECT_EQ(answer, c.answer) << c.name;
    // The old bytes must survive the failure, and the listing below shows that no partial backup
    // or temporary file stays behind.
    EXPECT_EQ(read_file(history()), c.history) << c.name;
    EXPECT_EQ(names_in(root_), (std::vector<std::string>{"jobs.json", "publisher.lock"})) << c.name;
    // Clears the history before the next row writes its own.
    fs::remove(history());
  }
}
