/*
 * Checks how paths handed to the program become waiting open requests: first the two pure path
 * functions on tables of cases, then the queue itself on fake services. The fixture registers the
 * shared states; a test then offers paths through enqueue, second_instance_callback or setup_hook
 * and reads back the queue, the fake event log and the fake window's raise count. The page fetches
 * requests by the pending_open command, so the event carries no path and must be sent even when an
 * offer added nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "app/hooks.hpp"
#include "commands/command_handler.hpp"
#include "conversion/output_directory.hpp"
#include "open_requests/open_request_commands.hpp"
#include "open_requests/queue.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "writer/session.hpp"

namespace quorvalex_desktop::open_requests {
namespace {

using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;

TEST(OpenRequests, SupportedExtensions) {
  struct Case {
    const char* path;
    bool supported;
  };
  // Case is ignored and the last suffix decides, so "notes.md.bak" fails. "/d/.md" is a bare name
  // without an extension, while the trailing slash of "/d/a.md/" does not count.
  const Case cases[] = {
      {"/d/README.MD", true},      {"/d/a.Markdown", true},   {"/d/b.mdown", true},    {"/d/c.txt", true},
      {"notes.md", true},          {"/d/notes.md.bak", false}, {"/d/.md", false},       {"/d/notes.", false},
      {"/d/paper.pdf", false},     {"/d/md", false},           {"/d/a.md/", true},      {"/d/a.m\xff", false},
      {"/d/a.markdowns", false},   {"/d/..", false},           {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(supported(c.path), c.supported) << c.path;
}

TEST(OpenRequests, RequestedPathsFromACommandLine) {
  using Paths = std::vector<std::string>;
  struct Case {
    Paths arguments;
    std::string folder;
    Paths expected;
  };
  // In the eight-place row 1.pdf takes place one, "-x" takes none and 2.md to 8.md take two to
  // eight, so 9.md and 10.md fall outside although only seven paths come back.
  const Case cases[] = {
      {{"quorvalex"}, "/home/u", {}},
      {{"quorvalex", "--verbose", "a.md", "b.txt"}, "/home/u", {"/home/u/a.md", "/home/u/b.txt"}},
      {{"quorvalex", "docs/a.md", "/tmp/b.md"}, "/home/u", {"/home/u/docs/a.md", "/tmp/b.md"}},
      // Unsupported arguments use up the eight places; "-" ones do not.
      {{"q", "1.pdf", "2.md", "-x", "3.md", "4.md", "5.md", "6.md", "7.md", "8.md", "9.md", "10.md"},
       "/w",
       {"/w/2.md", "/w/3.md", "/w/4.md", "/w/5.md", "/w/6.md", "/w/7.md", "/w/8.md"}},
      // Nothing is resolved.
      {{"q", "../x/./a.md", "link.md"}, "/w/sub", {"/w/sub/../x/./a.md", "/w/sub/link.md"}},
      // Without a working folder a relative argument cannot be placed: dropped.
      {{"q", "docs/a.md", "/tmp/b.md"}, "", {"/tmp/b.md"}},
      // Empty arguments are kept, so they use up places too.
      {{"q", "", "", "", "", "", "", "", "", "a.md"}, "/w", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(requested_paths(c.arguments, c.folder), c.expected) << c.arguments.size();
}

class Queueing : public ::testing::Test {
 protected:
  // Registered before a test body runs, because the queue, the command and the hooks find their
  // state through the services.
  Queueing() {
    fakes.services.states.manage<Requests>();
    fakes.services.states.manage<Session>();
    fakes.services.states.manage<conversion::OutputDirectory>();
  }
  // Copies the entries out under the lock and lets it go on return, so the next enqueue can take
  // it. The lock result is used unchecked, so this suits a queue that is not poisoned.
  std::vector<std::pair<std::uint64_t, std::string>> queued() {
    auto queue = fakes.services.states.get<Requests>().lock();
    std::vector<std::pair<std::uint64_t, std::string>> out;
    for (const auto& entry : queue.value()->entries) out.emplace_back(entry.id, entry.path);
    return out;
  }
  // Goes through the command handler as the page's call does. It reads the reply with now()
  // instead of waiting, so pending_open has to answer before the handler returns.
  std::string pending() {
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_TRUE(command_handler(fakes.services, "pending_open", "{}", reply));
    auto answer = reply->now();
    return answer ? (answer->ok ? "" : "error: ") + answer->text : "no answer";
  }
  FakeServices fakes;
};

TEST_F(Queueing, IdsCountAcceptedPathsOnlyAndEqualPathsQueueOnce) {
  // a.md takes id 1 and b.md id 2. The PDF uses up no id, and "/d//a.md" and "/d/./a.md" count as
  // the a.md already waiting.
  enqueue(fakes.services, {"/d/a.md", "/d/skip.pdf", "/d//a.md", "/d/./a.md", "/d/b.md"});
  // c.md gets id 3; "/d/b.md/" equals the queued b.md, whose first spelling stays.
  enqueue(fakes.services, {"/d/c.md", "/d/b.md/"});
  EXPECT_EQ(queued(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "/d/a.md"}, {2, "/d/b.md"}, {3, "/d/c.md"}}));
  // Every offer tells the page and raises the window, also one that took nothing.
  EXPECT_EQ(fakes.events->events(), (std::vector<std::string>{"request-open", "request-open"}));
  EXPECT_EQ(fakes.window->presented(), 2);

  // Removed requests make room; ids are never reused.
  fakes.services.states.get<Requests>().lock().value()->entries.clear();
  // The queue is empty here, yet the id is 4: the counter does not follow the queue's length.
  enqueue(fakes.services, {"/d/a.md"});
  EXPECT_EQ(queued(), (std::vector<std::pair<std::uint64_t, std::string>>{{4, "/d/a.md"}}));
}

TEST_F(Queueing, AtMostEightWait) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("/d/" + std::to_string(i) + ".md");
  enqueue(fakes.services, ten);
  auto entries = queued();
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries.back(), (std::pair<std::uint64_t, std::string>{8, "/d/8.md"}));
  // An offer to a full queue is dropped without disturbing the eight that wait, but it still sends
  // its event, which makes two.
  enqueue(fakes.services, {"/d/ninth.md"});
  EXPECT_EQ(queued().size(), 8u);
  EXPECT_EQ(fakes.events->events().size(), 2u);
}

TEST_F(Queueing, PendingOpenPeeksAtTheOldest) {
  EXPECT_EQ(pending(), "null");
  enqueue(fakes.services, {"/d/first.md", "/d/second.md"});
  EXPECT_EQ(pending(), R"({"id":1,"name":"first.md"})");
  // Asking again gives the same answer, since the command leaves the request in the queue.
  EXPECT_EQ(pending(), R"({"id":1,"name":"first.md"})");
  EXPECT_EQ(queued().size(), 2u);

  // The byte 0xff is not valid UTF-8, which JSON needs, so the answer carries the replacement
  // character U+FFFD (bytes ef bf bd) in its place.
  fakes.services.states.get<Requests>().lock().value()->entries.front().path = "/d/bad\xff.md";
  EXPECT_EQ(pending(), "{\"id\":1,\"name\":\"bad\xef\xbf\xbd.md\"}");
}

TEST_F(Queueing, APoisonedQueueAnswersItsSentenceAndDropsOffers) {
  try {
    // The guard is alive when the exception leaves the block; being released during unwinding is
    // what poisons the lock.
    auto queue = fakes.services.states.get<Requests>().lock();
    throw std::runtime_error("fault inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(pending(), "error: Document requests are unavailable.");
  enqueue(fakes.services, {"/d/a.md"});
  EXPECT_EQ(fakes.events->events(), std::vector<std::string>{"request-open"});
  EXPECT_EQ(fakes.window->presented(), 1);
}

TEST_F(Queueing, ASecondLaunchQueuesItsFilesAgainstItsOwnFolder) {
  // docs/a.md is joined onto the folder of the second launch, /tmp/b.md is already absolute, and
  // "-v" is no path.
  second_instance_callback(fakes.services, {"quorvalex", "docs/a.md", "/tmp/b.md", "-v"}, "/home/u");
  // With no folder c.md cannot be placed, and the next launch names no file; both still send an
  // event and raise the window, hence three of each.
  second_instance_callback(fakes.services, {"quorvalex", "c.md"}, "");
  second_instance_callback(fakes.services, {"quorvalex"}, "/home/u");
  EXPECT_EQ(queued(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, "/home/u/docs/a.md"}, {2, "/tmp/b.md"}}));
  EXPECT_EQ(fakes.events->events().size(), 3u);
  EXPECT_EQ(fakes.window->presented(), 3);
}

TEST_F(Queueing, StartWithoutFilesStillTellsThePageOnce) {
  setup_hook(fakes.services, {"quorvalex", "--automation"});
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(fakes.events->events(), std::vector<std::string>{"request-open"});
  EXPECT_EQ(fakes.window->presented(), 1);
}

TEST_F(Queueing, StartFilesAreJoinedOntoTheWorkingFolderAsTheSystemNamesIt) {
  // A folder whose name is not UTF-8: a lossy copy of its name would point
  // at a folder that does not exist.
  const std::string folder = std::filesystem::temp_directory_path().string() + "/quorvalex-cwd-\xff-" +
                             std::to_string(::getpid());
  std::filesystem::create_directory(folder);
  const auto previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back before the folder is
  // removed and before an assertion can end the test.
  std::filesystem::current_path(folder);
  // Read back from the system because it may spell the path differently from the name built above,
  // for example when the temporary folder is reached through a link.
  const std::string here = std::filesystem::current_path().string();
  setup_hook(fakes.services, {"quorvalex", "a.md"});
  std::filesystem::current_path(previous);
  std::filesystem::remove(folder);
  ASSERT_NE(here.find("\xff"), std::string::npos);
  EXPECT_EQ(queued(), (std::vector<std::pair<std::uint64_t, std::string>>{{1, here + "/a.md"}}));
}

TEST_F(Queueing, CloseRequestsGoToThePageUnlessNoPageCanAnswer) {
  // True means the close is held back and the page was asked to decide; a repeated request asks
  // again.
  EXPECT_TRUE(window_event_hook(fakes.services, true));
  EXPECT_TRUE(window_event_hook(fakes.services, true));
  EXPECT_EQ(fakes.events->events(), (std::vector<std::string>{"request-close", "request-close"}));
  // The web process is gone and no page is loaded: the close goes through.
  EXPECT_FALSE(window_event_hook(fakes.services, false));
  EXPECT_EQ(fakes.events->events().size(), 2u);
}

}  // namespace
}  // namespace quorvalex_desktop::open_requests
