// Taking up queued open requests, on real temporary files.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "scratch_dir.hpp"
#include "open_requests/open_request_commands.hpp"
#include "open_requests/resolve_open.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "writer/opened.hpp"

namespace {

using namespace quorvalex_desktop;
using namespace quorvalex_desktop::open_requests;
using quorvalex_core::document::Document;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// Lets an exception unwind through a live guard, which leaves the state poisoned: later locks on
// it report failure. The exception is swallowed here, so only the state keeps a trace of it.
template <class State>
void poison(State& state) {
  try {
    auto guard = state.lock();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
}

std::vector<std::uint64_t> queued_ids(Requests& requests) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : requests.lock().value()->entries) ids.push_back(entry.id);
  return ids;
}

class ResolveOpen : public ::testing::Test {
 protected:
  // The offers number the requests in order: a.md becomes 1 and b.md becomes 2. The edit gives the
  // session a text that belongs to neither file, so each test can tell whether the document was
  // replaced. Both guards are gone when SetUp returns.
  void SetUp() override {
    // The CRLF ending is there to show that the text reaches the session unchanged.
    write_file(dir / "a.md", "alpha\r\n");
    write_file(dir / "b.md", "beta");
    auto queue = requests.lock();
    queue.value()->offer(dir / "a.md");
    queue.value()->offer(dir / "b.md");
    session.lock().value()->edit("unsaved");
  }
  std::string session_text() { return session.lock().value()->text; }

  ScratchDir dir;
  Requests requests;
  Session session;
};

TEST_F(ResolveOpen, OnlyTheOldestCanBeResolvedAndAnAcceptedOneReplacesTheDocument) {
  // Request 2 is queued but not the oldest, so it is answered as expired and nothing is removed.
  auto expired = resolve_open_blocking(requests, session, 2, true);
  EXPECT_EQ(expired.error(), kRequestExpired);
  EXPECT_EQ(queued_ids(requests), (std::vector<std::uint64_t>{1, 2}));

  auto opened = resolve_open_blocking(requests, session, 1, true);
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The file is opened separately to build the expected answer, which is compared as dumped JSON
  // text.
  Document expected = Document::open(dir / "a.md").value();
  EXPECT_EQ(opened.value(), to_json(picked_document(expected)).dump());
  EXPECT_EQ(session_text(), "alpha\r\n");
  EXPECT_FALSE(session.lock().value()->dirty());
  EXPECT_EQ(queued_ids(requests), std::vector<std::uint64_t>{2});
  // The first call took request 1 out, so the same id cannot be used twice.
  EXPECT_EQ(resolve_open_blocking(requests, session, 1, true).error(), kRequestExpired);
}

TEST_F(ResolveOpen, DecliningRemovesTheRequestAndKeepsTheDocument) {
  auto declined = resolve_open_blocking(requests, session, 1, false);
  ASSERT_TRUE(declined.ok());
  EXPECT_EQ(declined.value(), "null");
  EXPECT_EQ(session_text(), "unsaved");
  EXPECT_EQ(queued_ids(requests), std::vector<std::uint64_t>{2});
}

TEST_F(ResolveOpen, AFileGoneBeforeItIsAcceptedFailsAndIsRemoved) {
  // The file disappears after it was queued. Accepting it fails, but the request is used up all
  // the same, which makes 2 the oldest and lets the queue move on.
  std::filesystem::remove(dir / "a.md");
  EXPECT_EQ(resolve_open_blocking(requests, session, 1, true).error(), kCouldNotOpen);
  EXPECT_EQ(session_text(), "unsaved");
  EXPECT_EQ(queued_ids(requests), std::vector<std::uint64_t>{2});
  // An empty queue expires every id.
  ASSERT_TRUE(resolve_open_blocking(requests, session, 2, false).ok());
  EXPECT_EQ(resolve_open_blocking(requests, session, 3, true).error(), kRequestExpired);
}

TEST_F(ResolveOpen, PoisonedStatesAnswerTheirSentences) {
  Session broken_session;
  poison(broken_session);
  EXPECT_EQ(resolve_open_blocking(requests, broken_session, 1, true).error(), kSessionUnavailable);
  // Request 1 is gone although the session could not be locked: it leaves the queue before the
  // session is tried.
  EXPECT_EQ(queued_ids(requests), std::vector<std::uint64_t>{2});

  // Poisoned last, because queued_ids above still needs a working queue. The session is intact
  // here, so the error can only come from the queue.
  poison(requests);
  EXPECT_EQ(resolve_open_blocking(requests, session, 2, true).error(), kRequestsUnavailable);
}

TEST_F(ResolveOpen, TheQueueIsFreeWhileTheJobWaitsForTheSession) {
  std::optional<JobAnswer> answer;
  // Optional, so that the thread can start inside the block that holds the session and be joined
  // after it.
  std::optional<std::thread> job;
  bool queue_free_and_taken = false;
  {
    auto held = session.lock();
    job.emplace([&] { answer = resolve_open_blocking(requests, session, 1, true); });
    // The request is taken out and the queue released before the job waits for the session.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !queue_free_and_taken && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      // A plain lock could wait forever here: a job that kept the queue while waiting for the
      // session would need the guard this thread holds. With try_lock such a job runs into the ten
      // seconds and fails the test. One entry left out of two shows that the request was taken.
      auto queue = requests.try_lock();
      queue_free_and_taken = queue.ok() && queue.value()->entries.size() == 1;
    }
  }
  // Joined only after the block has released the session, which the job needs to finish. The
  // answer may be read from here on, and the fatal assertion below can no longer return past a
  // running thread.
  job->join();
  EXPECT_TRUE(queue_free_and_taken);
  ASSERT_TRUE(answer->ok()) << answer->error();
  EXPECT_EQ(session_text(), "alpha\r\n");
}

TEST(ResolveOpenCommand, ChecksItsArgumentsAndRunsTheJob) {
  ScratchDir dir;
  write_file(dir / "c.md", "gamma");
  quorvalex_platform::testing::FakeServices fake;
  fake.services.states.manage<Requests>();
  fake.services.states.manage<Session>();
  fake.services.states.get<Requests>().lock().value()->offer(dir / "c.md");

  auto call = [&](nlohmann::json args) {
    auto reply = std::make_shared<quorvalex_platform::testing::RecordingReply>();
    Call resolving{"resolve_open", quorvalex_platform::Args::of("resolve_open", std::move(args)), reply,
                   &fake.services};
    resolve_open(resolving);
    return reply->wait().value();
  };
  // The id is a string that looks like the right number; it is refused, not converted.
  auto mistyped = call({{"id", "1"}, {"accept", true}});
  EXPECT_FALSE(mistyped.ok);
  EXPECT_EQ(mistyped.text, quorvalex_platform::Args::of("resolve_open", {}).wrong_type("id", "an unsigned integer"));
  auto missing = call({{"id", 1}});
  EXPECT_FALSE(missing.ok);
  // Neither refused call used up the request, so id 1 is still there to accept below.
  EXPECT_EQ(fake.services.states.get<Requests>().lock().value()->entries.size(), 1u);

  auto opened = call({{"id", 1}, {"accept", true}});
  EXPECT_TRUE(opened.ok);
  EXPECT_EQ(nlohmann::json::parse(opened.text)["text"], "gamma");
}

}  // namespace
