/*
 * Checks how a command name and its raw argument text become one answer to the page.
 * command_handler finds the name in the command table; immediate commands answer before it
 * returns, while asynchronous ones are handed to the task runtime and answer through the reply
 * later. The tests tell the two apart by keeping the runtime busy and looking at the reply at the
 * moment of return. Others follow the layers around it: page_call, which answers for names the
 * handler does not take, and run_job, which turns the result of a job or its exception into an
 * answer.
 */
#include "commands/command_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <stdexcept>

#include "app/page_calls.hpp"
#include "conversion/output_directory.hpp"
#include "open_requests/queue.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "writer/session.hpp"

namespace quorvalex_desktop {
namespace {

using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;

class CommandHandler : public ::testing::Test {
 protected:
  // The states are registered before any call, since commands fetch them from the services by
  // type.
  CommandHandler() {
    fakes.services.states.manage<open_requests::Requests>();
    fakes.services.states.manage<Session>();
    fakes.services.states.manage<conversion::OutputDirectory>();
  }

  // Calls like the bridge does; returns whether the name was handled and the
  // reply as it stood when command_handler returned.
  struct Outcome {
    bool handled;
    // Empty when nothing had answered yet. The reply is kept beside it so that a test can still
    // wait for the late answer.
    std::optional<Answer> at_return;
    std::shared_ptr<RecordingReply> reply;
  };
  Outcome call(const std::string& name, const std::string& args = "{}") {
    auto reply = std::make_shared<RecordingReply>();
    bool handled = command_handler(fakes.services, name, args, reply);
    // A quick asynchronous command may already have answered here, so an empty at_return can be
    // relied on only while the runtime is blocked.
    return {handled, reply->now(), reply};
  }

  FakeServices fakes;
};

TEST_F(CommandHandler, RoutesExactlyTheTwentyNamesCaseSensitively) {
  // The 6 names here and the 14 below make up the twenty.
  const std::set<std::string> immediate{"close_app",        "new_document",       "pending_open",
                                        "open_export_file", "open_export_folder", "publisher_open_editor"};
  const std::set<std::string> asynchronous{
      "resolve_open",      "open_document",      "save_document",          "reload_document",
      "document_changed",  "pick_writer_image",  "read_writer_images",     "open_document_link",
      "export_document",   "pick_import_source", "pick_conversion_sources", "pick_output_directory",
      "write_conversion_output", "publisher_request"};
  std::set<std::string> names;
  for (const auto& entry : command_table()) {
    names.insert(std::string(entry.name));
    // A name in neither set would pass this check if it were asynchronous; the comparison of the
    // full sets below catches it.
    EXPECT_EQ(entry.kind == CommandKind::Immediate, immediate.contains(std::string(entry.name))) << entry.name;
  }
  std::set<std::string> all = immediate;
  all.insert(asynchronous.begin(), asynchronous.end());
  EXPECT_EQ(names, all);

  // Near misses in case, a trailing space or a newline must not match, and neither may the empty
  // name.
  for (const char* other : {"close_App", "CLOSE_APP", "close_app ", "pending_open\n", "", "updater:check", "unknown"}) {
    EXPECT_FALSE(call(other).handled) << other;
  }
}

TEST_F(CommandHandler, ImmediateCommandsAnswerBeforeTheHandlerReturns) {
  // The runtime's only thread is kept busy: an immediate command that waited
  // on it could not answer.
  auto busy = std::make_shared<std::promise<void>>();
  // Shared, because two tasks wait on it: one takes the runtime thread and the other the single
  // blocking thread, so no worker is left to run a command.
  auto release = busy->get_future().share();
  fakes.services.runtime = std::make_shared<quorvalex_platform::TaskRuntime>(
      quorvalex_platform::TaskRuntime::Options{.runtime_threads = 1, .max_blocking_threads = 1});
  fakes.services.runtime->spawn([release] { release.wait(); });
  fakes.services.runtime->spawn_blocking([release] { release.wait(); });

  for (const char* name : {"pending_open", "close_app", "new_document"}) {
    auto outcome = call(name);
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.at_return.has_value()) << name << " did not answer at once";
  }
  busy->set_value();
}

TEST_F(CommandHandler, AsynchronousCommandsAreHandedToTheRuntimeUnread) {
  // With the runtime's one thread busy, the call is taken (handled) but not
  // run; it answers once the runtime is free.
  std::promise<void> busy;
  auto release = busy.get_future().share();
  fakes.services.runtime = std::make_shared<quorvalex_platform::TaskRuntime>(
      quorvalex_platform::TaskRuntime::Options{.runtime_threads = 1});
  fakes.services.runtime->spawn([release] { release.wait(); });

  // The call counts as handled although its text is unusable. The text is first read on the
  // runtime, so the complaint arrives through the reply and not through the return value.
  auto outcome = call("resolve_open", "not even JSON");
  EXPECT_TRUE(outcome.handled);
  EXPECT_FALSE(outcome.at_return.has_value());
  busy.set_value();
  auto answer = outcome.reply->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->text, "The arguments of the command \"resolve_open\" must be one JSON object.");
}

TEST_F(CommandHandler, AnArgumentOfTheWrongTypeFailsAndChangesNothing) {
  // The queued request gets id 1, the number inside the string sent below. Were the string
  // converted, the request would be found and used up, and the count at the end would show it.
  fakes.services.states.get<open_requests::Requests>().lock().value()->offer("/d/a.md");
  auto outcome = call("resolve_open", R"({"id":"1","accept":true})");
  ASSERT_TRUE(outcome.handled);
  auto answer = outcome.reply->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->text, "The argument \"id\" of the command \"resolve_open\" must be an unsigned integer.");
  EXPECT_EQ(fakes.services.states.get<open_requests::Requests>().lock().value()->entries.size(), 1u);
}

TEST_F(CommandHandler, ArgumentsThatAreNotAnObjectFailBeforeTheBody) {
  // One immediate and one asynchronous command, since both ways must check the arguments alike.
  // "[1]" is valid JSON, so only its kind is wrong.
  for (const char* name : {"pending_open", "resolve_open"}) {
    auto outcome = call(name, "[1]");
    auto answer = outcome.reply->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text, "The arguments of the command \"" + std::string(name) + "\" must be one JSON object.");
  }
}

TEST_F(CommandHandler, CloseAppAsksForStatusZeroAndAnswersNull) {
  auto outcome = call("close_app");
  ASSERT_TRUE(outcome.at_return.has_value());
  EXPECT_TRUE(outcome.at_return->ok);
  EXPECT_EQ(outcome.at_return->text, "null");
  // The status is optional and compares equal to 0 only once it has been asked for; an empty one
  // fails here.
  EXPECT_EQ(fakes.app->exit_status(), 0);
}

TEST_F(CommandHandler, PageCallsNameUnknownCommandsAndKeepFrameworkOperations) {
  auto reply = std::make_shared<RecordingReply>();
  // Where command_handler only returns false, page_call has to answer, or the page would wait for
  // a reply that never comes. The empty exit status below shows that the near miss did not reach
  // close_app.
  page_call(fakes.services, "close_App", "{}", reply);
  EXPECT_EQ(reply->wait()->text, "The command \"close_App\" does not exist.");
  EXPECT_FALSE(fakes.app->exit_status().has_value());

  auto updater = std::make_shared<RecordingReply>();
  // A framework operation gets its own sentence, not the one for a command that does not exist.
  page_call(fakes.services, "updater:check", "{}", updater);
  EXPECT_EQ(updater->wait()->text, kNotAvailable);
}

// run_job is the common end of every asynchronous command.
TEST_F(CommandHandler, AJobThatThrowsAnswersTheCommandsOwnSentence) {
  struct Case {
    std::function<JobAnswer()> job;
    bool ok;
    std::string text;
  };
  // Each lambda spells out its return type; one that only throws would otherwise return void and
  // not fit the std::function. Throwing 7 covers exceptions that do not derive from
  // std::exception. In both throwing cases the text must be the sentence given to run_job, so
  // "internal detail" stays hidden.
  const Case cases[] = {
      {[]() -> JobAnswer { return std::string("[1,2]"); }, true, "[1,2]"},
      {[]() -> JobAnswer { return quorvalex_core::err(std::string("Choose a file name.")); }, false, "Choose a file name."},
      {[]() -> JobAnswer { throw std::runtime_error("internal detail"); }, false, "The file picker could not be opened."},
      {[]() -> JobAnswer { throw 7; }, false, "The file picker could not be opened."},
  };
  for (const auto& c : cases) {
    auto reply = std::make_shared<RecordingReply>();
    Call job_call{"pick_import_source", quorvalex_platform::Args::of("pick_import_source", {}), reply, &fakes.services};
    run_job(job_call, "The file picker could not be opened.", c.job);
    // The job may finish after run_job has returned, so the answer is waited for.
    auto answer = reply->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, c.ok);
    EXPECT_EQ(answer->text, c.text);
  }
}

TEST_F(CommandHandler, OnlyTheFirstAnswerReachesThePage) {
  auto reply = std::make_shared<RecordingReply>();
  // The later success is dropped without an error, and the recorded text stays "first".
  reply->fail("first");
  reply->succeed("null");
  EXPECT_EQ(reply->now()->text, "first");
}

}  // namespace
}  // namespace quorvalex_desktop
