/*
 * Decides at startup whether this process serves or passes its arguments to one already running,
 * using a GApplication registered on the session bus. The running instance receives hand-overs
 * through an action and plain activations through a signal, and both reach the same callback. Two
 * static pointers record whether the bus name is held or given up, and releasing and reclaiming
 * move the application between them. These pointers have no lock, so the calls belong on one
 * thread.
 */
#include "gtk/single_instance.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "quorvalex_core/utf8.hpp"

namespace quorvalex_platform {

namespace {

// Both sides use this name: the first instance registers the action and a later one activates it.
constexpr const char* kHandOver = "hand-over";

using HandOver = std::function<void(std::vector<std::string>, std::string)>;

// The application that owns the bus name, once claimed; and the one that gave it up for a restart.
GApplication* primary = nullptr;
GApplication* released = nullptr;

constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

// One call to the bus itself; its answer's only number.
std::optional<guint32> call_bus(GApplication* app, const char* method, GVariant* parameters) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus) {
    // The call would have consumed the floating parameters; without a bus they are sunk and freed
    // here.
    g_variant_unref(g_variant_ref_sink(parameters));
    return std::nullopt;
  }
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!answer) return std::nullopt;
  guint32 code = 0;
  g_variant_get(answer, "(u)", &code);
  g_variant_unref(answer);
  return code;
}

void on_hand_over_action(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto& receive = *static_cast<HandOver*>(data);
  GVariant* list = nullptr;
  const char* folder = nullptr;
  g_variant_get(parameter, "(@as&s)", &list, &folder);
  std::vector<std::string> arguments;
  gsize count = 0;
  // The array is newly allocated but its strings belong to `list`, so they are copied before
  // `list` is released and only the array is freed.
  const char** items = g_variant_get_strv(list, &count);
  for (gsize i = 0; i < count; ++i) arguments.emplace_back(items[i]);
  g_free(items);
  std::string working_folder = folder;
  g_variant_unref(list);
  receive(std::move(arguments), std::move(working_folder));
}

}  // namespace

std::string working_folder() {
  // Given a null buffer, getcwd allocates one of the right size, which must be returned with free.
  std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
  return folder ? std::string(folder.get()) : std::string();
}

std::string working_folder_text() { return quorvalex_core::utf8::to_lossy(working_folder()); }

// Does nothing unless this process registered as the first instance, which includes the case where
// registration failed.
void release_single_instance() {
  if (!primary) return;
  call_bus(primary, "ReleaseName", g_variant_new("(s)", g_application_get_application_id(primary)));
  released = std::exchange(primary, nullptr);
}

void reclaim_single_instance() {
  if (!released) return;
  const auto code =
      call_bus(released, "RequestName", g_variant_new("(su)", g_application_get_application_id(released), kDoNotQueue));
  // The application moves back only when the bus confirms ownership. Otherwise it stays in
  // `released`, and a later call can try again.
  if (code == kPrimaryOwner) primary = std::exchange(released, nullptr);
}

InstanceRole claim_single_instance(const std::string& application_id, const std::vector<std::string>& arguments,
                                   HandOver on_hand_over) {
  // Lives as long as the process: it keeps the bus name.
  GApplication* app = g_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  // Shared by both signal handlers and kept for the life of the process, as the application is.
  auto* receive = new HandOver(std::move(on_hand_over));
  GSimpleAction* action = g_simple_action_new(kHandOver, G_VARIANT_TYPE("(ass)"));
  g_signal_connect(action, "activate", G_CALLBACK(on_hand_over_action), receive);
  // Added before registration, so the action is already there when the application appears on the
  // bus.
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
  g_object_unref(action);
  // org.freedesktop.Application.Activate from a launcher: like a launch
  // without files.
  g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     (*static_cast<HandOver*>(data))({}, std::string());
                   }),
                   receive);

  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    std::fprintf(stderr, "quorvalex: running without single-instance hand-over: %s\n",
                 error ? error->message : "registration failed");
    g_clear_error(&error);
    return InstanceRole::Primary;
  }
  if (!g_application_get_is_remote(app)) {
    primary = app;
    return InstanceRole::Primary;
  }

  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& argument : arguments) {
    // D-Bus strings must be valid UTF-8, while command-line arguments may hold other bytes.
    g_variant_builder_add(&list, "s", quorvalex_core::utf8::to_lossy(argument).c_str());
  }
  std::string folder = working_folder_text();
  g_action_group_activate_action(G_ACTION_GROUP(app), kHandOver, g_variant_new("(ass)", &list, folder.c_str()));
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
    // Activation only queues the message. This process is about to end, so it waits here until the
    // message has been written out.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return InstanceRole::HandedOver;
}

}  // namespace quorvalex_platform
