// The portal road against the fake FileChooser portal on a private bus.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/portal_file_dialogs.hpp"

namespace dialogs = quorvalex_platform::dialogs;
namespace fs = std::filesystem;

namespace {

// Drives the portal dialogs end to end over D-Bus. A session bus started for the suite carries the
// calls, and a child process plays the FileChooser portal on it. Its answers go in through a
// script file with one JSON object per line, and the requests it received come back through a log
// file of the same form, so a test can compare what was sent with what the dialog returned. A
// portal has to have reported that it is ready before a dialog is opened, and its name has to be
// off the shared bus before the next test begins.
const dialogs::FileFilter kMarkdown{"Markdown", {"md", "markdown"}};

// Every test of the suite talks to a private session bus of its own.
class PortalFileDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Starting the bus unsets DISPLAY; the GTK tests in this binary need it.
    const char* display = g_getenv("DISPLAY");
    // Copied, because the pointer from g_getenv may not survive the changes to the environment
    // that starting the bus makes.
    std::string saved = display ? display : "";
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    if (display) g_setenv("DISPLAY", saved.c_str(), TRUE);
  }
  static void TearDownTestSuite() {
    // Besides ending the daemon, this waits for the process-wide session connection to be
    // destroyed, so references taken from g_bus_get_sync have to be dropped by now.
    g_test_dbus_down(bus_);
    g_clear_object(&bus_);
  }

 private:
  static inline GTestDBus* bus_ = nullptr;
};

// Puts the question to the bus daemon and not to the portal, because a call to the portal's own
// name could start a service through bus activation. Needs the suite's bus to be running.
bool portal_owned() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  g_object_unref(bus);
  return owned;
}

// The fake portal is built next to the program, one folder above this test.
std::string fake_portal_program() {
  // The variable wins whenever it is set. Otherwise the path follows from the running binary:
  // /build/tests/unit gives /build/quorvalex-fake-portal.
  if (const char* given = g_getenv("QUORVALEX_FAKE_PORTAL")) return given;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quorvalex-fake-portal").string();
}

// Runs the fake portal for one test, with its script and log in a temporary folder.
class FakePortal {
 public:
  explicit FakePortal(const std::vector<std::string>& answers, const std::string& version = "4") {
    // The process id keeps parallel test runs apart, and the counter keeps apart the portals that
    // one process starts in turn.
    dir_ = fs::temp_directory_path() / ("fake-portal-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    fs::create_directories(dir_);
    std::ofstream script(dir_ / "script");
    for (const auto& answer : answers) script << answer << '\n';
    // Closing flushes the answers to disk before the child that reads them is started.
    script.close();
    process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, fake_portal_program().c_str(), "--script",
                                (dir_ / "script").c_str(), "--log", (dir_ / "log").c_str(), "--version",
                                version.c_str(), nullptr);
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    // Blocks until the child prints a line or closes its output. The second case yields null and
    // leaves ready_ false, so a portal that dies at start fails the test's first assertion and
    // does not hang it.
    char* line = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
    ready_ = line && std::string(line) == "ready";
    g_free(line);
    g_object_unref(out);
  }
  ~FakePortal() { stop(); fs::remove_all(dir_); }
  // May run twice, once from a test and again from the destructor; the null process makes the
  // second call return at once. After the child is reaped it still polls the bus, since the daemon
  // notices the lost connection in its own time and a following test may require the name to be
  // free.
  void stop() {
    if (!process_) return;
    g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_clear_object(&process_);
    while (portal_owned()) g_usleep(10'000);
  }
  bool ready() const { return ready_; }
  // Appends to the script of a portal that is already running, which lets a test hold back an
  // answer until the dialog is waiting.
  void answer(const std::string& line) {
    std::ofstream script(dir_ / "script", std::ios::app);
    script << line << '\n';
  }
  // Reads the log from its beginning on each call, so a caller can poll it. A log that does not
  // exist yet counts as no requests.
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> entries;
    std::ifstream log(dir_ / "log");
    for (std::string line; std::getline(log, line);) entries.push_back(nlohmann::json::parse(line));
    return entries;
  }

 private:
  static inline int count_ = 0;
  fs::path dir_;
  GSubprocess* process_ = nullptr;
  bool ready_ = false;
};

// Builds the pattern list in the portal's wire form, where 0 marks a glob: one glob "*.[mM][dD]"
// becomes [[0, "*.[mM][dD]"]].
nlohmann::json patterns(const std::vector<std::string>& globs) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& glob : globs) list.push_back({0, glob});
  return list;
}

TEST_F(PortalFileDialogs, PickFileSendsCaseInsensitiveFilterAndAnswersThePath) {
  FakePortal portal({R"({"paths": ["/tmp/notes dir/ä.md"]})"});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  // The portal interface answers with file URIs, in which the space and the ä are percent-encoded,
  // so this path comes back right only if it is decoded.
  EXPECT_EQ(dialogs.pick_file(kMarkdown), fs::path("/tmp/notes dir/ä.md"));

  auto requests = portal.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "OpenFile");
  EXPECT_EQ(requests[0]["parent_window"], "");
  EXPECT_EQ(requests[0]["title"], "");
  const auto& options = requests[0]["options"];
  // Each letter turns into a class of both its cases, so "md" becomes *.[mM][dD] and also matches
  // REPORT.MD.
  nlohmann::json filter = {"Markdown", patterns({"*.[mM][dD]", "*.[mM][aA][rR][kK][dD][oO][wW][nN]"})};
  EXPECT_EQ(options["filters"], nlohmann::json::array({filter}));
  // The portal interface wants the current filter to be one of those listed, hence the comparison
  // with the same value.
  EXPECT_EQ(options["current_filter"], filter);
  // Options that do not apply are left out of the request, not sent as false.
  EXPECT_FALSE(options.contains("multiple"));
  EXPECT_FALSE(options.contains("directory"));
}

TEST_F(PortalFileDialogs, SaveSuggestsTheNameAndCancelAnswersNothing) {
  // Answers are used up in order, one per request: the first save is cancelled, and the second
  // shows that the same dialogs object still works afterwards.
  FakePortal portal({R"({"cancel": true})", R"({"paths": ["/tmp/out.md"]})"});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  EXPECT_EQ(dialogs.save_file("Untitled.md", {"Markdown", {"md"}}), std::nullopt);
  EXPECT_EQ(dialogs.save_file("Untitled.md", {"Markdown", {"md"}}), fs::path("/tmp/out.md"));

  auto requests = portal.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "SaveFile");
  EXPECT_EQ(requests[0]["options"]["current_name"], "Untitled.md");
  EXPECT_EQ(requests[0]["options"]["filters"][0][1], patterns({"*.[mM][dD]"}));
}

TEST_F(PortalFileDialogs, PickFilesKeepsTheOrderAndPickFolderAsksForADirectory) {
  FakePortal portal({R"({"paths": ["/b.md", "/a.md"]})", R"({"paths": ["/srv/out"]})"});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  auto files = dialogs.pick_files(kMarkdown);
  ASSERT_TRUE(files);
  // The scripted order is not alphabetical, so sorting the result anywhere on the way would be
  // noticed.
  EXPECT_EQ(*files, (std::vector<fs::path>{"/b.md", "/a.md"}));
  EXPECT_EQ(dialogs.pick_folder(), fs::path("/srv/out"));

  auto requests = portal.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["options"]["multiple"], true);
  EXPECT_EQ(requests[1]["options"]["directory"], true);
  EXPECT_FALSE(requests[1]["options"].contains("filters"));
}

// The desktop's portal broadcasts its answer: a bystander on the bus that asked
// for Response signals sees it too, so the dialog road cannot lean on a signal
// addressed to the caller.
TEST_F(PortalFileDialogs, TheAnswerIsABroadcastAndOpenAndSaveReturnOnIt) {
  FakePortal portal({R"({"paths": ["/tmp/opened.md"]})", R"({"paths": ["/tmp/saved.md"]})"});
  ASSERT_TRUE(portal.ready());
  // GDBus delivers signals to the context that was the thread default at the time of subscribing.
  // With a context of its own, the callback runs only while this thread iterates it, so the list
  // of paths needs no lock.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // A separate connection, not the shared one from g_bus_get_sync, so the bystander is a different
  // client with its own unique name.
  GDBusConnection* bystander = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_free(address);
  ASSERT_TRUE(bystander);
  std::vector<std::string> seen;
  guint id = g_dbus_connection_signal_subscribe(
      bystander, nullptr, "org.freedesktop.portal.Request", "Response", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char* path, const char*, const char*, GVariant*, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(path);
      },
      &seen, nullptr);
  // A round trip, so the bystander's match rule is in place before the dialogs start.
  g_variant_unref(g_dbus_connection_call_sync(bystander, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));

  dialogs::PortalFileDialogs dialogs;
  EXPECT_EQ(dialogs.pick_file(kMarkdown), fs::path("/tmp/opened.md"));
  EXPECT_EQ(dialogs.save_file("Untitled.md", kMarkdown), fs::path("/tmp/saved.md"));
  while (seen.size() < 2) g_main_context_iteration(context, TRUE);
  for (const auto& path : seen) EXPECT_TRUE(path.starts_with("/org/freedesktop/portal/desktop/request/")) << path;

  // The callback holds a pointer to the local list, so the subscription ends before that list goes
  // away.
  g_dbus_connection_signal_unsubscribe(bystander, id);
  g_dbus_connection_close_sync(bystander, nullptr, nullptr);
  g_object_unref(bystander);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

TEST_F(PortalFileDialogs, AnAnswerThatComesLaterIsAwaited) {
  // With an empty script the portal logs the request and has nothing to reply yet.
  FakePortal portal({});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  std::optional<fs::path> picked;
  // The dialog call blocks until it is answered, so it runs on its own thread while this one plays
  // the user.
  std::thread pool([&] { picked = dialogs.pick_file(kMarkdown); });
  while (portal.requests().empty()) g_usleep(10'000);
  g_usleep(100'000);
  EXPECT_FALSE(picked);
  portal.answer(R"({"paths": ["/late.md"]})");
  // The join comes before the comparison, so the result is complete when it is read.
  pool.join();
  EXPECT_EQ(picked, fs::path("/late.md"));
}

TEST_F(PortalFileDialogs, APortalThatLeavesMidDialogEndsItAsCancelled) {
  FakePortal portal({});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  // Starts with a value, so an empty result at the end must have been written by the call.
  std::optional<fs::path> picked = fs::path("unset");
  std::thread pool([&] {
    // An exception that left the thread function would end the whole test program; here it becomes
    // an ordinary failure.
    try {
      picked = dialogs.save_file("Untitled.md", kMarkdown);
    } catch (const dialogs::DialogUnavailable& unavailable) {
      ADD_FAILURE() << unavailable.what();
    }
  });
  while (portal.requests().empty()) g_usleep(10'000);
  // Stopped only once the request is in the log, so the portal vanishes during the dialog and not
  // before it.
  portal.stop();
  pool.join();
  EXPECT_EQ(picked, std::nullopt);
}

TEST_F(PortalFileDialogs, WithoutAPortalTheCallerIsToldToFallBack) {
  ASSERT_FALSE(portal_owned());
  dialogs::PortalFileDialogs dialogs;
  EXPECT_THROW(dialogs.pick_file(kMarkdown), dialogs::PortalUnavailable);
}

TEST_F(PortalFileDialogs, AwaitingOnTheUiThreadIsRefusedBeforeAnythingIsAsked) {
  FakePortal portal({R"({"paths": ["/x.md"]})"});
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  // Owning the default context makes this thread look like the UI thread, where waiting for an
  // answer would stall the loop.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  EXPECT_THROW(dialogs.pick_file(kMarkdown), dialogs::DialogUnavailable);
  g_main_context_release(nullptr);
  // An answer was ready in the script, so the empty log shows that the refusal came before the
  // request was sent.
  EXPECT_TRUE(portal.requests().empty());
}

TEST_F(PortalFileDialogs, AnOldPortalCannotPickFolders) {
  // Reports version 2 where the other tests use 4. The folder request is refused on that number
  // alone, as the empty log below confirms.
  FakePortal portal({}, "2");
  ASSERT_TRUE(portal.ready());
  dialogs::PortalFileDialogs dialogs;
  EXPECT_THROW(dialogs.pick_folder(), dialogs::PortalUnavailable);
  EXPECT_TRUE(portal.requests().empty());
}

}  // namespace
