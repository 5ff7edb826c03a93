// The restart after an update on a private session bus of the test's own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk/single_instance.hpp"
#include "updates/process_restart.hpp"

namespace quorvalex_platform::updates {
namespace {

// Asks for a restart into a program that cannot be executed, and checks that this process carries
// on as the primary instance: the error is returned, the app is not told to exit, and the bus name
// stays owned until it is released on purpose. The private bus has to be up, with its address in
// the environment, before the name is claimed.
constexpr const char* kTestId = "io.quorvalex.RestartTest";

// The daemon forks into the background, so the shell command ends and pclose returns while the bus
// lives on. The printed process id is the only handle left for ending it.
class PrivateBus {
 public:
  PrivateBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile", "r");
    char address[512] = {};
    // Both values must be read for the address to be exported. The width 511 leaves room for the
    // terminating zero in the 512-byte buffer.
    if (out && std::fscanf(out, "%511s %d", address, &pid_) == 2) ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    if (out) ::pclose(out);
  }
  ~PrivateBus() {
    // The check matters, since kill with process id 0 would signal this test's own process group.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  bool started() const { return pid_ > 0; }

 private:
  int pid_ = 0;
};

struct RecordingApp : AppControl {
  void exit(int status) override { exited = status; }
  // Stays at -1 until exit is called, which is how the test sees that it was not.
  int exited = -1;
};

// Whether anyone owns the name, asked on a connection of its own.
bool owned(const char* name) {
  // A fresh connection keeps the answer independent of the one that holds the name in this
  // process.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return false;
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                 G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  gboolean has = FALSE;
  if (answer) {
    g_variant_get(answer, "(b)", &has);
    g_variant_unref(answer);
  }
  g_object_unref(bus);
  return has;
}

TEST(ProcessRestart, AProgramThatCannotStartLeavesThisInstanceHoldingTheBusName) {
  PrivateBus bus;
  ASSERT_TRUE(bus.started());
  ASSERT_EQ(claim_single_instance(kTestId, {"quorvalex"}, [](auto, auto) {}), InstanceRole::Primary);
  ASSERT_TRUE(owned(kTestId));

  RecordingApp app;
  auto restarted = restart_program("/nonexistent/quorvalex", app);
  ASSERT_FALSE(restarted.ok());
  EXPECT_TRUE(restarted.error().starts_with("Could not start the updated program: ")) << restarted.error();
  EXPECT_EQ(app.exited, -1);
  // Later launches hand over to this process again, and a second restart can still give the name up.
  EXPECT_TRUE(owned(kTestId));
  release_single_instance();
  EXPECT_FALSE(owned(kTestId));
}

}  // namespace
}  // namespace quorvalex_platform::updates
