// Job life in a real data folder: submission checks, one delivery per run
// against local platform peers, status checks and the user's actions.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "delivery_fixture.hpp"
#include "quorvalex_publisher/store.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;

constexpr const char* cannot_act =
    "This delivery cannot perform that action. Unknown results must be checked on the platform.";
// Exactly 32 bytes, the shortest signing secret the webhook delivery accepts.
const std::string secret(32, 's');

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives each test its own store in a fresh folder. The helpers wrap the store calls, adding
// credentials and the transport from the base class, whose local peer plays the remote platform.
// Failures come back as plain strings or statuses that tests can compare directly.
class JobLife : public testing::DeliveryTest {
 protected:
  testing::TempDir dir;
  // Must stay below dir: members are built in order and destroyed in reverse, so the folder exists
  // before the store and outlives it.
  Store store = Store::create((dir.path() / "data").string()).value();

  // Points at the local peer. The signing secret is not part of the target; run and poll pass it
  // with the credentials.
  Target hook(const std::string& path = "/hook") const {
    return {Platform::webhook, Mode::webhook, peer.site(path), "", ""};
  }
  static Target simulation(Platform platform) { return {platform, Mode::simulation, "", "", ""}; }
  static Submission snapshot(std::string id, std::vector<Target> targets) {
    return Submission{std::move(id), "Hello", "# Hi", std::move(targets)};
  }
  // A refusal is reported as a test failure and yields an empty Job. The message is evaluated just
  // on failure, so error() is not called on a result that holds a job.
  Job stored(std::string id, std::vector<Target> targets) {
    auto job = store.submit(snapshot(std::move(id), std::move(targets)));
    EXPECT_TRUE(job) << job.error().message;
    return job ? *job : Job{};
  }
  // Returns "stored" on success, so a table row can expect either outcome as text.
  std::string submit_error(const Submission& submission) {
    auto job = store.submit(submission);
    return job ? "stored" : job.error().message;
  }
  // Carries out at most one delivery of the job. The unconfirmed form is for tests of deliveries
  // that need no confirmation, or that must be refused without it.
  StoreResult<Job> run(const std::string& id, bool confirmed = true) {
    Credentials credentials;
    credentials.webhook = secret;
    credentials.wordpress = "pass";
    return store.run_with(id, credentials, confirmed, *transport);
  }
  // The index is the delivery's position within the job, counted from 0.
  StoreResult<Job> poll(const std::string& id, std::uint64_t index, bool confirmed = true) {
    Credentials credentials;
    credentials.webhook = secret;
    return store.poll_with(id, index, credentials, confirmed, *transport);
  }
  // Gives the reply as JSON text, or the bare error message. Callers parse it where they expect
  // success, so an unexpected refusal shows up as a parse exception.
  std::string act(const std::string& id, const char* operation, std::optional<std::uint64_t> index = 0) {
    auto reply = store.action(id, operation, index);
    return reply ? reply->dump() : reply.error().message;
  }
  std::vector<Status> statuses(const std::string& id) {
    // Held in a local so the jobs outlive the temporary result while the loop walks them.
    const std::vector<Job> jobs = store.list().value();
    for (const Job& job : jobs) {
      if (job.submission.id != id) continue;
      std::vector<Status> out;
      for (const auto& d : job.deliveries) out.push_back(d.status);
      return out;
    }
    return {};
  }
  // Reads the raw file without going through the store. That matters because store.list() can
  // itself change what is saved, as when it settles an interrupted delivery.
  std::string history() const { return read_file(dir.path() / "data" / "jobs.json"); }
  // Sets the peer's next answer to a webhook receipt. The key is fixed to the webhook delivery of
  // job-1, so a test that uses this must submit its hook under that id.
  void receipt(const std::string& status, const std::string& remote_id = "r-1") {
    peer.answer(200, json{{"version", 1},
                          {"idempotency_key", "job-1-webhook"},
                          {"status", status},
                          {"remote_id", remote_id}}
                         .dump());
  }
};

TEST_F(JobLife, SubmitStoresOnceAndRefusesAnotherSnapshotUnderTheSameId) {
  const Job first = stored("job-1", {simulation(Platform::x)});
  EXPECT_EQ(first.deliveries.at(0),
            (Delivery{simulation(Platform::x), Status::queued, "Ready for review.", std::nullopt,
                      std::nullopt}));
  EXPECT_GT(first.created_at, 0u);
  // Submitting an identical snapshot again returns the stored job, creation time included, instead
  // of adding a second one.
  EXPECT_EQ(store.submit(first.submission).value(), first);
  Submission changed = first.submission;
  changed.title += "!";
  EXPECT_EQ(submit_error(changed), "This request ID already belongs to another snapshot.");
  EXPECT_EQ(store.list()->size(), 1u);
  // Stored as written: keys sorted, compact, version 4.
  const json written{{"jobs", json::array({first})}, {"version", 4}};
  // Compares the whole file as text, so a change in key order, spacing or version fails here.
  EXPECT_EQ(history(), written.dump());
}

// The rows run in order against one store, and two of them are stored, as job-2 and job-4. Later
// rows reuse job-2 with other content and still get their own message, which shows that the field
// checks come before the check for an id already in use.
TEST_F(JobLife, SubmissionChecksInOrder) {
  const std::string cjk = "\xe4\xb8\xad";  // one code point, three bytes
  std::string title120;
  // 120 characters take 360 bytes here. The title is accepted and one more letter is refused, so
  // the limit counts code points and not bytes.
  for (int i = 0; i < 120; ++i) title120 += cjk;
  // Starts from a valid submission and applies one change, so the expected message can be traced
  // to that change.
  const auto with = [](auto change) {
    Submission s = snapshot("job-2", {simulation(Platform::x)});
    change(s);
    return s;
  };
  const std::string content = "Use a title up to 120 characters and content up to 256 KiB.";
  // Some rows also fix which check wins. The 33 webhook targets are identical, yet the answer is
  // about their number, so the count is checked before duplicates. The blank title ends in an
  // ideographic space, so blankness is not just an ASCII matter. A body of exactly
  // max_markdown_bytes passes and one byte more fails.
  const std::pair<Submission, std::string> cases[] = {
      {with([](Submission& s) { s.id = ""; }), "Use a request ID of up to 80 letters, digits or hyphens."},
      {with([](Submission& s) { s.id = std::string(81, 'a'); }),
       "Use a request ID of up to 80 letters, digits or hyphens."},
      {with([](Submission& s) { s.id = "a_b"; }), "Use a request ID of up to 80 letters, digits or hyphens."},
      {with([&](Submission& s) { s.title = title120; }), "stored"},
      {with([&](Submission& s) { s.id = "job-3", s.title = title120 + "a"; }), content},
      {with([](Submission& s) { s.title = " \t\xe3\x80\x80"; }), content},
      {with([](Submission& s) { s.id = "job-4", s.markdown = std::string(max_markdown_bytes, '#'); }),
       "stored"},
      {with([](Submission& s) { s.markdown = std::string(max_markdown_bytes + 1, '#'); }), content},
      {with([](Submission& s) { s.targets.clear(); }), "Choose one to 32 destinations."},
      {with([](Submission& s) { s.targets.assign(33, simulation(Platform::webhook)); }),
       "Choose one to 32 destinations."},
      {with([](Submission& s) { s.targets.push_back(simulation(Platform::x)); }),
       "Choose each platform once."},
      {with([](Submission& s) {
         // Two empty endpoints count as the same endpoint, even for simulations.
         s.targets = {simulation(Platform::webhook), simulation(Platform::webhook)};
       }),
       "Choose each Webhook endpoint once."},
      {with([](Submission& s) {
         // Endpoints are compared with scheme and host in one letter case, and across modes, so
         // the simulated target clashes with the real one.
         s.targets = {{Platform::webhook, Mode::webhook, "https://hooks.example/a", "", ""},
                      {Platform::webhook, Mode::simulation, "HTTPS://HOOKS.example/a", "", ""}};
       }),
       "Choose each Webhook endpoint once."},
      {with([](Submission& s) { s.targets[0].endpoint = std::string(1025, 'e'); }),
       "Connection settings are too long."},
      {with([](Submission& s) { s.targets = {{Platform::wordpress, Mode::publish, "", "", ""}}; }),
       "This destination does not support that delivery mode."},
      {with([](Submission& s) { s.targets = {{Platform::webhook, Mode::webhook, "https://h.example/", "u", ""}}; }),
       "Webhook destinations use only an endpoint and a session signing secret."},
      {with([](Submission& s) { s.targets = {{Platform::webhook, Mode::webhook, "http://h.example/", "", ""}}; }),
       "Use an HTTPS Webhook URL without credentials, query or fragment."},
      {with([](Submission& s) { s.targets = {{Platform::devto, Mode::draft, "https://d.example", "", ""}}; }),
       "DEV Community uses its official API endpoint."},
      {with([](Submission& s) { s.targets = {{Platform::wordpress, Mode::draft, "site", "u", ""}}; }),
       "Enter an HTTPS WordPress site URL."},
      {with([](Submission& s) { s.targets = {{Platform::wechat, Mode::draft, "", "", " "}}; }),
       "WeChat drafts require an uploaded thumbnail media ID."},
  };
  for (const auto& [submission, message] : cases)
    EXPECT_EQ(submit_error(submission), message) << submission.id << " " << submission.title.size();
}

TEST_F(JobLife, FullHistoryRefusesNewJobsButNotAStoredSnapshot) {
  // Built in memory and written straight to the file, which fills the history without 100
  // submissions.
  Database full;
  full.version = 4;
  for (int i = 0; i < 100; ++i) {
    Job job;
    job.submission = snapshot("old-" + std::to_string(i), {simulation(Platform::x)});
    full.jobs.push_back(job);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // store reads it.
  std::ofstream(dir.path() / "data" / "jobs.json") << json(full).dump();
  EXPECT_EQ(submit_error(snapshot("new", {simulation(Platform::x)})),
            "Publishing history is full. Archive finished jobs first.");
  // A snapshot already in the history is recognised before the limit is applied, so repeating a
  // request still succeeds when the history is full.
  EXPECT_EQ(submit_error(full.jobs[5].submission), "stored");
}

TEST_F(JobLife, RunsOneDeliveryPerCallAndRemoteOnesOnlyWhenConfirmed) {
  stored("sims", {simulation(Platform::x), simulation(Platform::linkedin)});
  // Takes just the first queued delivery; the second stays queued until the next call. Simulations
  // run without confirmation.
  auto job = run("sims", false);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->deliveries[0].status, Status::simulated);
  EXPECT_EQ(job->deliveries[0].message, "Simulation complete. Nothing was sent.");
  EXPECT_EQ(statuses("sims"), (std::vector<Status>{Status::simulated, Status::queued}));
  EXPECT_EQ(run("sims", false)->deliveries[1].status, Status::simulated);
  // Nothing left to run: answered unchanged, nothing written.
  const std::string before = history();
  EXPECT_EQ(run("sims", false)->deliveries[1].status, Status::simulated);
  EXPECT_EQ(history(), before);

  // The hook comes first in the queue. Refusing it does not move on to the simulation behind it:
  // both stay queued and the peer sees no request.
  stored("job-1", {hook(), simulation(Platform::x)});
  EXPECT_EQ(run("job-1", false).error(),
            (Error{"confirmation", "Confirm remote delivery before sending content."}));
  EXPECT_EQ(statuses("job-1"), (std::vector<Status>{Status::queued, Status::queued}));
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_EQ(run("missing").error(), (Error{"not_found", "Publishing job was not found."}));
}

TEST_F(JobLife, SendingIsOnDiskWhileTheRequestIsInFlight) {
  // Declared before the server, whose thread writes to it, so that it outlives that thread.
  std::string seen_on_disk;
  // The callback runs while the store is still waiting for its answer, so the file it reads shows
  // what a crash at that moment would leave behind.
  testing::HttpsOrigin recorder(ca(), [&](const testing::SeenRequest&) {
    seen_on_disk = history();
    return testing::respond(201, R"({"id":12,"link":"https://blog.example/?p=12"})");
  });
  const Target wordpress{Platform::wordpress, Mode::draft,
                         "https://localhost:" + std::to_string(recorder.port()), "editor", ""};
  stored("wp", {wordpress});
  // The numeric id 12 in the answer is stored as the text "12".
  auto job = run("wp");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->deliveries[0],
            (Delivery{wordpress, Status::draft_created,
                      "Remote draft created. Review and publish on the platform.", "12",
                      "https://blog.example/?p=12"}));
  EXPECT_NE(seen_on_disk.find(R"("status":"sending")"), std::string::npos) << seen_on_disk;
  // The job handed back must equal the one saved, so a caller need not read it again.
  EXPECT_EQ(store.list()->at(0), *job);
}

TEST_F(JobLife, AssistedDeliveryLinksTheEditorPage) {
  const Target ghost{Platform::ghost, Mode::assisted, "https://blog.example/", "", ""};
  stored("assisted", {ghost});
  // Runs without confirmation. The result carries the editor page as its link and has no remote
  // id.
  EXPECT_EQ(run("assisted", false)->deliveries[0],
            (Delivery{ghost, Status::needs_review,
                      "Copy the prepared content into the platform editor and review it there.",
                      std::nullopt, "https://blog.example/ghost/"}));
}

TEST_F(JobLife, WebhookDeliveryIsAcceptedThenPolledToItsOutcome) {
  stored("job-1", {hook()});
  receipt("accepted");
  EXPECT_EQ(run("job-1")->deliveries[0].status, Status::accepted);

  // There is no job of that name, yet the answer is about confirmation, so that is checked before
  // the job is looked up.
  EXPECT_EQ(poll("nope", 0, false).error(),
            (Error{"confirmation", "Confirm the remote status check."}));
  // The job has one delivery, so index 1 is already out of range.
  EXPECT_EQ(poll("job-1", 1).error(), (Error{"invalid", "Choose a valid delivery."}));

  // A receiver that cannot tell keeps the delivery as it was.
  peer.answer(testing::cut_connection());
  auto job = poll("job-1", 0);
  EXPECT_EQ(job->deliveries[0],
            (Delivery{hook(), Status::accepted,
                      "Status could not be verified. Check the destination before retrying.",
                      "r-1", std::nullopt}));
  // The remote id r-1 from the first receipt is kept through the failed check and matches this
  // one.
  receipt("published");
  EXPECT_EQ(poll("job-1", 0)->deliveries[0],
            (Delivery{hook(), Status::published, "Destination reports publication completed.",
                      "r-1", std::nullopt}));
  // A published delivery is settled. The peer would still answer, but the state is checked first.
  EXPECT_EQ(poll("job-1", 0).error(),
            (Error{"state", "Only accepted or uncertain Webhook deliveries can be checked."}));
  // A status check reaches the same peer as the delivery itself and is told apart by its event
  // name.
  const auto body = json::parse(peer.requests().back().body);
  EXPECT_EQ(body.at("event"), "publication.status_requested");

  stored("sim", {simulation(Platform::x)});
  ASSERT_TRUE(run("sim"));
  EXPECT_EQ(poll("sim", 0).error().code, "state");
}

TEST_F(JobLife, AStatusCheckThatCannotBeSentSaysWhy) {
  stored("job-1", {hook()});
  receipt("accepted");
  ASSERT_TRUE(run("job-1"));
  // Counted before the check, to show that a secret that is too short is noticed before anything
  // is sent.
  const std::size_t sent = peer.requests().size();
  Credentials short_secret;
  short_secret.webhook = "short";
  const auto job = store.poll_with("job-1", 0, short_secret, true, *transport);
  // The refusal is not an error result. The job comes back with the reason as the delivery's
  // message, and its status and remote id are unchanged.
  ASSERT_TRUE(job);
  EXPECT_EQ(job->deliveries[0],
            (Delivery{hook(), Status::accepted, "Enter a Webhook signing secret of 32 to 1024 bytes.",
                      "r-1", std::nullopt}));
  EXPECT_EQ(peer.requests().size(), sent);
}

TEST_F(JobLife, ActionsFollowTheStatusTable) {
  stored("job-1", {simulation(Platform::x), hook()});
  // This call settles the simulation at index 0, so the receipt set next is used by the hook at
  // index 1.
  ASSERT_TRUE(run("job-1"));
  receipt("accepted");
  ASSERT_TRUE(run("job-1"));
  EXPECT_EQ(statuses("job-1"), (std::vector<Status>{Status::simulated, Status::accepted}));

  // An accepted delivery still counts as pending, because the destination has not reported an
  // outcome.
  EXPECT_EQ(act("job-1", "archive"), "Resolve or cancel pending deliveries before archiving.");
  EXPECT_EQ(act("job-1", "retry", 0), cannot_act);
  EXPECT_EQ(act("job-1", "reviewed", 0), cannot_act);
  // The two deliveries have indexes 0 and 1; 2 and a missing index get the same answer.
  EXPECT_EQ(act("job-1", "reviewed", 2), "Choose a valid delivery.");
  EXPECT_EQ(act("job-1", "reviewed", std::nullopt), "Choose a valid delivery.");
  // An accepted delivery can be cleared by the user, so its job can be archived.
  const json reviewed = json::parse(act("job-1", "reviewed", 1));
  EXPECT_EQ(reviewed.at("deliveries")[1].at("status"), "reviewed");
  EXPECT_EQ(reviewed.at("deliveries")[1].at("message"),
            "Marked reviewed by you. Public publication is not verified.");
  EXPECT_EQ(reviewed.at("deliveries")[1].at("remote_id"), "r-1");
  // Archiving concerns the whole job, so the index 7, which matches no delivery, is ignored.
  EXPECT_EQ(act("job-1", "archive", 7), R"({"archived":true})");
  EXPECT_TRUE(store.list()->empty());
  EXPECT_EQ(act("job-1", "cancel"), "Publishing job was not found.");
}

TEST_F(JobLife, CancelRetryAndReviewAnUncertainDelivery) {
  stored("job-1", {hook(), simulation(Platform::x), simulation(Platform::medium)});
  // A server error does not prove that nothing was published, so the delivery ends as unknown and
  // not as failed.
  peer.answer(500, "{}");
  ASSERT_TRUE(run("job-1"));
  ASSERT_TRUE(run("job-1"));
  EXPECT_EQ(statuses("job-1"),
            (std::vector<Status>{Status::unknown, Status::simulated, Status::queued}));
  // Cancelling applies to what is still queued. The helper passes index 0, but it is the delivery
  // at index 2 that changes, while the unknown one at 0 stays.
  const json cancelled = json::parse(act("job-1", "cancel"));
  EXPECT_EQ(cancelled.at("deliveries")[2].at("status"), "cancelled");
  EXPECT_EQ(cancelled.at("deliveries")[2].at("message"), "Cancelled before sending.");
  EXPECT_EQ(statuses("job-1"),
            (std::vector<Status>{Status::unknown, Status::simulated, Status::cancelled}));

  EXPECT_EQ(act("job-1", "archive"), "Resolve or cancel pending deliveries before archiving.");
  // Retrying an unknown delivery could publish the content twice, so the user has to check and
  // mark it reviewed instead.
  EXPECT_EQ(act("job-1", "retry", 0), cannot_act);
  // The cancelled delivery was not sent, so it may go back to the queue.
  EXPECT_EQ(json::parse(act("job-1", "retry", 2)).at("deliveries")[2].at("message"),
            "Ready for another attempt.");
  EXPECT_EQ(act("job-1", "reviewed", 1), cannot_act);
  EXPECT_EQ(json::parse(act("job-1", "reviewed", 0)).at("deliveries")[0].at("status"), "reviewed");
  EXPECT_EQ(statuses("job-1"),
            (std::vector<Status>{Status::reviewed, Status::simulated, Status::queued}));
  EXPECT_EQ(act("job-1", "archive"), "Resolve or cancel pending deliveries before archiving.");
  // Settles the requeued simulation, the last delivery that blocked archiving.
  ASSERT_TRUE(run("job-1"));
  EXPECT_EQ(act("job-1", "archive"), R"({"archived":true})");
}

// A Latin-1 locale built for the test, where std::isalnum takes the bytes of
// UTF-8 letters ("\xC3\xAA" is "ê") as letters.
class UnderLatin1Locale : public JobLife {
 protected:
  void SetUp() override {
    const std::string locales = dir.path().string();
    // Compiles the locale into the test's own folder, so it need not be installed, but the
    // localedef program and its source files must be.
    const std::string build = "localedef -i de_DE -f ISO-8859-1 " + locales + "/de_DE.ISO-8859-1";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    // Has to be set before setlocale, which looks there for the compiled locale.
    setenv("LOCPATH", locales.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr);
    // Checks the premise: if this byte were no letter here, the test would pass without proving
    // anything.
    ASSERT_NE(std::isalnum(0xAA), 0);
  }
  // Locale and environment belong to the whole process and would otherwise carry over into later
  // tests.
  void TearDown() override {
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
  }
};

TEST_F(UnderLatin1Locale, IdsStayAscii) {
  // Both bytes of the last letter count as letters in this locale, so a check built on
  // std::isalnum would accept the id.
  EXPECT_EQ(submit_error(snapshot("caf\xC3\xAA", {simulation(Platform::x)})),
            "Use a request ID of up to 80 letters, digits or hyphens.");
  stored("job-1", {hook()});
  receipt("accepted", "r-\xC3\xAA");
  // A receipt whose reference is not ASCII has none, so it settles nothing.
  EXPECT_EQ(run("job-1")->deliveries[0].status, Status::unknown);
}

TEST_F(JobLife, AProcessKilledMidDeliveryLeavesItUncertainAtTheNextLock) {
  // The peer takes the request and withholds its answer, which holds the child in the middle of
  // the delivery.
  peer.answer(testing::no_answer());
  stored("job-1", {hook()});
  // Just the calling thread is copied into the child. The peer's server thread goes on in the
  // parent, which therefore sees the child's request.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)run("job-1");
    // Leaves without running destructors, which would delete the data folder that the parent is
    // still using, and without going on with the test run.
    _exit(0);
  }
  // Waits up to 10 seconds, 400 steps of 25 ms, for the request to arrive.
  for (int i = 0; i < 400 && peer.requests().empty(); ++i) usleep(25'000);
  ASSERT_EQ(peer.requests().size(), 1u);
  // SIGKILL cannot be handled, so the child has no chance to save an outcome. Waiting for it then
  // makes sure it is gone before the file is read.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  // Must be read before store.list(), which takes the lock and rewrites the status.
  EXPECT_NE(history().find(R"("status":"sending")"), std::string::npos);
  const Job job = store.list()->at(0);
  EXPECT_EQ(job.deliveries[0].status, Status::unknown);
  EXPECT_EQ(job.deliveries[0].message, interrupted_delivery_message);
  // Already saved by the lock that noticed it.
  EXPECT_NE(history().find(interrupted_delivery_message), std::string::npos);
  EXPECT_EQ(json::parse(act("job-1", "reviewed", 0)).at("deliveries")[0].at("status"), "reviewed");
}

}  // namespace
}  // namespace quorvalex_publisher
