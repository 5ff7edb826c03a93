// Request dispatch: every operation read from request text, the lock each
// one takes (held here by another process), parallel requests, and no
// secret left in anything written or printed.

#include "quorvalex_publisher/dispatch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "delivery_fixture.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Besides being compared as a reply, this text is how the parallel test tells a turned-away
// request from a stored one, so it must match the library exactly.
constexpr const char* busy = "Publisher is busy. Try again shortly.";

// Requests go in as text and replies come out as text, so these tests cover parsing and encoding
// as well as the operations. The peer's hooks route the network traffic to the local peer.
class Dispatch : public testing::DeliveryTest {
 protected:
  // The members are initialised in this order: the folder path needs the temporary directory and
  // the store needs the path, so they must not be rearranged.
  testing::TempDir dir;
  fs::path data = dir.path() / "data";
  Store store = Store::create(data.string()).value();

  // The reply text, or the error's message.
  std::string call(const std::string& request_text) {
    // Errors come back as their bare message, so a test can compare a failure and a success with
    // the same kind of check.
    auto reply = dispatch(store, read_request(request_text), peer.hooks());
    if (!reply) return reply.error().message;
    return encode_reply(*reply).value();
  }
  std::string ask(const json& request) { return call(request.dump()); }

  json submission(const std::string& id, std::vector<Target> targets) const {
    return json{{"id", id}, {"title", "Hello"}, {"markdown", "# Hi"}, {"targets", targets}};
  }
  Target hook() const { return {Platform::webhook, Mode::webhook, peer.site("/hook"), "", ""}; }
  static Target sim(Platform platform) { return {platform, Mode::simulation, "", "", ""}; }
};

TEST_F(Dispatch, StoreFreeOperations) {
  // A missing markdown field counts as empty text and is not an error.
  EXPECT_EQ(call(R"({"op":"prepare"})"), R"({"html":"","markdown":""})");
  EXPECT_EQ(ask(json{{"op", "prepare"}, {"markdown", "*a*"}}), R"({"html":"<p><em>a</em></p>\n","markdown":"*a*"})");
  // The limit is inclusive: 262144 bytes pass and one byte more is refused.
  EXPECT_NE(ask(json{{"op", "prepare"}, {"markdown", std::string(262144, 'a')}}),
            "Content exceeds 256 KiB.");
  EXPECT_EQ(ask(json{{"op", "prepare"}, {"markdown", std::string(262145, 'a')}}),
            "Content exceeds 256 KiB.");

  // The stray id is ignored, so both replies must be identical.
  const std::string capabilities = call(R"({"op":"capabilities","id":"x"})");
  EXPECT_EQ(capabilities, call(R"({"op":"capabilities"})"));
  const json parsed = json::parse(capabilities);
  EXPECT_EQ(parsed.at("version"), 6);
  EXPECT_EQ(parsed.at("max_jobs"), 100);
  EXPECT_EQ(parsed.at("max_targets"), 32);
  EXPECT_EQ(parsed.at("max_markdown_bytes"), 262144);
  EXPECT_EQ(parsed.at("modes"), json({"simulation", "draft", "publish", "assisted", "webhook"}));
  // Clients may rely on the order of this list, so the test pins a position and not just the
  // presence of the name. The same goes for the last adapter below, index 12 of 13.
  EXPECT_EQ(parsed.at("platforms")[3], "webhook");
  ASSERT_EQ(parsed.at("adapters").size(), 13u);
  EXPECT_EQ(parsed.at("adapters")[12].at("platform"), "youtube");
  EXPECT_TRUE(capabilities.starts_with(R"({"adapters":[{"content_formats":["markdown","html"],"draft":true,)"));

  // The network settings are checked even though no target is given; with the settings left out,
  // the missing target is what gets reported.
  EXPECT_EQ(ask(json{{"op", "network_check"}, {"network", {{"mode", "proxy"}}}}),
            "Invalid network configuration.");
  EXPECT_EQ(call(R"({"op":"network_check"})"), "Choose a platform to check.");
  // The target's mode is a simulation, yet the check still makes a real connection to the peer.
  const json probed = json::parse(ask(json{
      {"op", "network_check"},
      {"network", {{"mode", "direct"}}},
      {"target", {{"platform", "ghost"}, {"mode", "simulation"}, {"endpoint", peer.site()}}}}));
  EXPECT_EQ(probed.at("reachable"), true);
  // None of them touched the folder.
  EXPECT_TRUE(fs::is_empty(data));
}

TEST_F(Dispatch, RequestShapeFailures) {
  // Broken JSON, a byte order mark, trailing text and a doubled key all end in the same message as
  // a missing operation. No job "a" exists, so "not found" appears once the earlier checks have
  // passed. The rows thereby fix their order: credentials and network come before the lookup in
  // run_next, and index and confirmation come before it in poll.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "Choose an operation."},
      {R"({"op":1})", "Choose an operation."},
      {R"({"op":"list"} {})", "Choose an operation."},
      {R"({"op":"list",})", "Choose an operation."},
      {"\xEF\xBB\xBF{\"op\":\"list\"}", "Choose an operation."},
      {R"({"op":"list","op":"capabilities"})", "Choose an operation."},
      {R"({"op":"Capabilities"})", "Unknown publishing operation."},
      {R"({"op":"list "})", "Unknown publishing operation."},
      {R"({"op":"cancel"})", "Publishing job was not found."},
      {R"({"op":"submit"})", "Invalid publishing snapshot."},
      {R"({"op":"submit","submission":{"id":"a","title":"t","markdown":"m","targets":[],"extra":1}})",
       "Invalid publishing snapshot."},
      {R"({"op":"submit","submission":{"id":"a","id":"b","title":"t","markdown":"m","targets":[]}})",
       "Invalid publishing snapshot."},
      {R"({"op":"run_next","id":"a","credentials":null})", "Invalid session credentials."},
      {R"({"op":"run_next","id":"a","credentials":{"devto":"x","devto":"y"}})",
       "Invalid session credentials."},
      {R"({"op":"run_next","id":"a","network":{"mode":"direct","mode":"custom"}})",
       "Invalid network configuration."},
      {R"({"op":"run_next","id":"a","network":{"overrides":{"ghost":"direct","ghost":"custom"}}})",
       "Invalid network configuration."},
      {R"({"op":"run_next","id":"a"})", "Publishing job was not found."},
      {R"({"op":"poll","id":"a","index":"0"})", "Choose a delivery."},
      {R"({"op":"poll","id":"a","index":0,"confirmed":"true"})", "Confirm the remote status check."},
      {R"({"op":"poll","id":"a","index":0,"confirmed":true})", "Publishing job was not found."},
  };
  for (const auto& [request, message] : cases) EXPECT_EQ(call(request), message) << request;
  EXPECT_EQ(call(R"({"op":"list"})"), "[]");
  // Neither the failed requests nor the listing may create the history file.
  EXPECT_FALSE(fs::exists(data / "jobs.json"));
}

TEST_F(Dispatch, EveryHistoryOperationThroughRequests) {
  // The webhook delivery gets index 0 and the simulated one index 1, which the checks below depend
  // on.
  const json submit{{"op", "submit"}, {"submission", submission("job-1", {hook(), sim(Platform::x)})}};
  const json job = json::parse(ask(submit));
  // Submitting the same snapshot twice returns the stored job unchanged and does not add a second
  // one, as the listing below confirms.
  EXPECT_EQ(ask(submit), job.dump());
  // Keys sorted in every object of the reply.
  EXPECT_TRUE(job.dump().starts_with(R"({"created_at":)"));
  EXPECT_EQ(call(R"({"op":"list"})"), json::array({job}).dump());

  // Not confirmed: a string is not the boolean.
  EXPECT_EQ(ask(json{{"op", "run_next"}, {"id", "job-1"}, {"confirmed", "true"}}),
            "Confirm remote delivery before sending content.");
  // The key is the job's id and the platform joined by a dash, here "job-1-webhook".
  peer.answer(200, R"({"version":1,"idempotency_key":"job-1-webhook","status":"accepted","remote_id":"r"})");
  const json run{{"op", "run_next"},
                 {"id", "job-1"},
                 {"confirmed", true},
                 {"network", {{"mode", "direct"}}},
                 {"credentials", {{"webhook", std::string(40, 'w')}}}};
  // One run_next handles one delivery, so the same request is sent twice: first for the webhook,
  // then for the simulation. The reply holds the whole job both times.
  EXPECT_EQ(json::parse(ask(run)).at("deliveries")[0].at("status"), "accepted");
  EXPECT_EQ(json::parse(ask(run)).at("deliveries")[1].at("status"), "simulated");

  peer.answer(200, R"({"version":1,"idempotency_key":"job-1-webhook","status":"published","remote_id":"r"})");
  // The poll reuses the confirmation, network and credentials of the run and adds the index. It
  // moves the first delivery from accepted to published.
  json poll = run;
  poll["op"] = "poll";
  poll["index"] = 0;
  EXPECT_EQ(json::parse(ask(poll)).at("deliveries")[0].at("status"), "published");

  // An index that names no delivery never acts on the first one.
  for (const char* index : {"-1", "-0", "1.5", "\"0\"", "null", "7"})
    EXPECT_EQ(call(R"({"op":"retry","id":"job-1","index":)" + std::string(index) + "}"),
              "Choose a valid delivery.")
        << index;
  // Leaving the index out is different from sending null: the request passes the index check and
  // is refused because of the delivery's state.
  EXPECT_EQ(call(R"({"op":"retry","id":"job-1"})"),
            "This delivery cannot perform that action. Unknown results must be checked on the platform.");
  // Nothing queued: cancel answers the job as it is; its index is not used.
  EXPECT_EQ(json::parse(call(R"({"op":"cancel","id":"job-1","index":-1})")).at("deliveries")[1].at("status"),
            "simulated");
  // Archiving concerns the whole job, so even a malformed index is ignored. The job is gone from
  // the list afterwards.
  EXPECT_EQ(call(R"({"op":"archive","id":"job-1","index":1.5})"), R"({"archived":true})");
  EXPECT_EQ(call(R"({"op":"list"})"), "[]");
}

// Holds "publisher.lock" from another process until told to stop.
class LockHolder {
 public:
  // The constructor returns after the child has reported that it holds the lock, so a test can
  // send requests right away without sleeping. One pipe carries that report and the other tells
  // the child when to stop.
  explicit LockHolder(const fs::path& folder) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(stop_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(stop_[1]);  // so that the parent's close ends the wait
      const int fd = open((folder / "publisher.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      // Without LOCK_NB a lock that is already taken would block the child and the report would
      // not come. This way a failure is sent back as 'n'.
      const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      // Nothing is ever written to this pipe. The read blocks until the parent closes its end and
      // then returns with end of file.
      char byte;
      (void)!::read(stop_[0], &byte, 1);
      // _exit leaves without running the destructors and exit handlers the child copied from the
      // test process. The system closes the descriptor, and that releases the lock.
      _exit(0);
    }
    // The value stays 'n' if the read fails, so a failed read counts as a lock not taken.
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    close(ready[0]);
    close(ready[1]);
    if (ok != 'y') throw std::runtime_error("the lock could not be taken");
  }
  ~LockHolder() {
    // Closing comes first because it is the child's signal to leave; waiting before it would never
    // end. Once waitpid returns, the child is gone and the lock is free.
    close(stop_[1]);
    waitpid(pid_, nullptr, 0);
    close(stop_[0]);
  }

 private:
  pid_t pid_ = -1;
  int stop_[2] = {-1, -1};
};

TEST_F(Dispatch, HistoryOperationsAreBusyWhileAnotherProcessHoldsTheLock) {
  // The job is stored and listed before the lock is taken, which gives the final comparison
  // something to hold on to.
  ask(json{{"op", "submit"}, {"submission", submission("job-1", {sim(Platform::x)})}});
  const std::string before = call(R"({"op":"list"})");
  {
    // The inner scope ends the holder's life, and with it the lock, before the last listing.
    LockHolder holder(data);
    const json history_operations[] = {
        {{"op", "list"}},
        {{"op", "submit"}, {"submission", submission("job-2", {sim(Platform::x)})}},
        {{"op", "cancel"}, {"id", "job-1"}},
        {{"op", "archive"}, {"id", "job-1"}},
        {{"op", "retry"}, {"id", "job-1"}},
        {{"op", "reviewed"}, {"id", "job-1"}},
        {{"op", "run_next"}, {"id", "job-1"}},
        {{"op", "poll"}, {"id", "job-1"}, {"index", 0}, {"confirmed", true}},
    };
    for (const json& request : history_operations) EXPECT_EQ(ask(request), busy) << request;
    // Operations that do not use the history must get past the lock. These two checks exclude the
    // busy reply; the network check below also looks for its real result.
    EXPECT_NE(call(R"({"op":"capabilities"})"), busy);
    EXPECT_NE(call(R"({"op":"prepare","markdown":"a"})"), busy);
    EXPECT_EQ(ask(json{{"op", "network_check"},
                        {"network", {{"mode", "direct"}}},
                        {"target", {{"platform", "ghost"}, {"mode", "simulation"}, {"endpoint", peer.site()}}}})
                  .find("\"reachable\":true") != std::string::npos,
              true);
  }
  // None of the refused operations may have left a trace, neither the second submission nor the
  // archiving.
  EXPECT_EQ(call(R"({"op":"list"})"), before);
}

// The receiver withholds its answer while the main thread sends more requests. The order is fixed
// by flags and not by sleeps: arrived, then the busy checks, then released, then the join.
TEST_F(Dispatch, ASecondRequestIsBusyWhileADeliveryWaitsForItsReceiver) {
  std::mutex mutex;
  std::condition_variable changed;
  bool arrived = false, released = false, finished = false;
  // The flag is taken by reference so that each wake-up reads its current value. Waiting also ends
  // on finished; otherwise a delivery that fails before reaching the receiver would leave the main
  // thread waiting forever.
  const auto until = [&](const bool& flag) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return flag || finished; });
  };
  // The flag changes under the mutex, so a waiter cannot miss it between testing the condition and
  // going to sleep.
  const auto set = [&](bool& flag) {
    std::lock_guard lock(mutex);
    flag = true;
    changed.notify_all();
  };
  // This handler keeps the delivery open: it reports the arrival and then holds back the answer
  // until the main thread lets it go.
  testing::HttpsOrigin held(ca(), [&](const testing::SeenRequest&) {
    set(arrived);
    until(released);
    return testing::respond(
        200, R"({"version":1,"idempotency_key":"job-1-webhook","status":"accepted","remote_id":"r"})");
  });
  // The fixture's hook() points at the usual peer, which answers at once, so this target names the
  // held receiver's port.
  const Target receiver{Platform::webhook, Mode::webhook,
                        "https://localhost:" + std::to_string(held.port()) + "/hook", "", ""};
  ask(json{{"op", "submit"}, {"submission", submission("job-1", {receiver})}});
  const json run{{"op", "run_next"},
                 {"id", "job-1"},
                 {"confirmed", true},
                 {"network", {{"mode", "direct"}}},
                 {"credentials", {{"webhook", std::string(40, 'w')}}}};
  std::string delivered;
  std::thread delivery([&] {
    delivered = ask(run);
    set(finished);
  });
  until(arrived);
  // This is an EXPECT and not an ASSERT because returning here would destroy a thread that has not
  // been joined, which ends the program. If the request did not arrive, the thread has already
  // finished and its reply explains why.
  EXPECT_TRUE(arrived) << delivered;

  EXPECT_EQ(call(R"({"op":"list"})"), busy);
  // The same run sent again is turned away and does not deliver twice; the request count at the
  // end confirms it.
  EXPECT_EQ(ask(run), busy);
  EXPECT_EQ(call(R"({"op":"archive","id":"job-1"})"), busy);
  set(released);
  // The reply text belongs to the other thread until the join, so it is read afterwards.
  delivery.join();
  EXPECT_EQ(json::parse(delivered).at("deliveries")[0].at("status"), "accepted");
  EXPECT_EQ(held.requests().size(), 1u);
}

TEST_F(Dispatch, ParallelRequestsNeverDamageTheHistory) {
  // The vector has its full size before the threads start, and each thread writes its own element,
  // so no lock is needed for the answers.
  std::vector<std::string> answers(12);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      answers[i] = ask(json{{"op", "submit"},
                             {"submission", submission("job-" + std::to_string(i), {sim(Platform::x)})}});
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> stored;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Being turned away is a valid outcome when requests collide. Any other answer must be the job
    // that this very thread submitted.
    if (answers[i] == busy) continue;
    EXPECT_EQ(json::parse(answers[i]).at("submission").at("id"), "job-" + std::to_string(i));
    stored.insert("job-" + std::to_string(i));
  }
  // If all twelve were busy, the comparison below would prove nothing.
  EXPECT_FALSE(stored.empty());
  // The file is read directly with the strict reader and not through a list request, so damaged or
  // mixed writes show up as a parse failure.
  std::ifstream in(data / "jobs.json", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const auto history = strict_json::read_bytes<Database>(bytes.str());
  ASSERT_TRUE(history);
  std::set<std::string> on_disk;
  for (const Job& job : history->jobs) on_disk.insert(job.submission.id);
  // Equality works in both directions: a job reported as stored is on disk, and one that was
  // turned away is not.
  EXPECT_EQ(on_disk, stored);
}

TEST_F(Dispatch, NoSecretReachesAnyFileReplyOrOutput) {
  // The values are distinctive so that a match in the output can be traced to one credential. The
  // WeChat one contains characters that change when put into a URL, and its encoded form is
  // searched for too.
  const std::string wordpress = "wp-secret-Aa1", wechat = "wechat-token-Bb2/+=",
                    webhook = "webhook-secret-Cc3-" + std::string(20, 'c'),
                    ghost = "0123456789abcdef01234567:" + std::string(64, 'd'), devto = "dev-secret-Dd4",
                    hashnode = "hashnode-secret-Ee5", proxy_password = "proxy-secret-Ff6";
  const std::vector<Target> targets{
      {Platform::wordpress, Mode::draft, peer.site(), "editor", ""},
      {Platform::wechat, Mode::draft, "", "", "thumb"},
      hook(),
      {Platform::ghost, Mode::publish, peer.site(), "", ""},
      {Platform::devto, Mode::draft, "", "", ""},
      {Platform::hashnode, Mode::draft, "", "65a1b2c3d4e5f60718293a4b", ""},
  };
  const json credentials{{"wordpress", wordpress}, {"wechat", wechat},   {"webhook", webhook},
                         {"ghost", ghost},         {"devto", devto},     {"hashnode", hashnode}};
  // The route is direct, so the proxy password is not needed, but it still travels in each run
  // request and must not turn up anywhere.
  const json network{{"mode", "direct"}, {"username", "proxy-user"}, {"password", proxy_password}};

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  std::string replies = ask(json{{"op", "submit"}, {"submission", submission("job-1", targets)}});
  // The three answers are a refusal, a success without content and a server error, so replies and
  // stored messages from different outcomes are searched.
  for (const auto& answer : {testing::respond(401, "<html>denied</html>"), testing::respond(200, "{}"),
                             testing::respond(500, "{\"error\":\"x\"}")}) {
    peer.answer(answer);
    for (std::size_t i = 0; i < targets.size(); ++i)
      replies += ask(json{{"op", "run_next"}, {"id", "job-1"}, {"confirmed", true},
                           {"credentials", credentials}, {"network", network}});
    // A retry is tried for all six deliveries, whether or not their state allows it; the refusals
    // are collected as well, since they are replies too.
    for (std::size_t i = 0; i < targets.size(); ++i)
      replies += ask(json{{"op", "retry"}, {"id", "job-1"}, {"index", i}});
  }
  // Index 2 is the webhook target.
  replies += ask(json{{"op", "poll"}, {"id", "job-1"}, {"index", 2}, {"confirmed", true},
                       {"credentials", credentials}, {"network", network}});
  // Capturing ends here, before the checks, so that their own failure messages are printed
  // normally.
  const std::string printed = ::testing::internal::GetCapturedStdout() +
                              ::testing::internal::GetCapturedStderr();
  // Twelve is two rounds over the six targets. Without real traffic the credentials would not have
  // been used and the search below would mean little.
  EXPECT_GE(peer.requests().size(), 12u);

  std::string written;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    written += bytes.str();
  }
  // Finding the job's id shows that the files were really read; an empty text would pass the
  // search for secrets without proving anything.
  EXPECT_NE(written.find("job-1"), std::string::npos);
  // Two entries are derived forms: the WeChat token with "/+=" percent-encoded, and the Ghost key
  // from position 25, which skips the 24-digit id and the colon and leaves the 64-character
  // secret.
  for (const std::string& secret : std::vector<std::string>{wordpress, wechat, "wechat-token-Bb2%2F%2B%3D", webhook, ghost,
                                    ghost.substr(25), devto, hashnode, proxy_password}) {
    EXPECT_EQ(written.find(secret), std::string::npos) << secret;
    EXPECT_EQ(replies.find(secret), std::string::npos) << secret;
    EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace quorvalex_publisher
