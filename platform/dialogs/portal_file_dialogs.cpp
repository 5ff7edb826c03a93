/*
 * Asks the desktop portal for a file dialog over D-Bus and waits on the calling pool thread for
 * its answer. show() subscribes to the Response signal on a path computed from a fresh token,
 * obtains a parent handle from the UI thread, makes the call, then iterates a private main context
 * until the shared Response is marked received. The portal's answer or its departure from the bus
 * sets that mark. The subscriptions must be created while the private context is the thread
 * default, or their callbacks would not be dispatched by that loop.
 */
#include "dialogs/portal_file_dialogs.hpp"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <string>

#include "dialogs/ui_thread.hpp"
#include "dialogs/window_handle.hpp"

namespace quorvalex_platform::dialogs {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The portal offers folder selection from this interface version on.
constexpr guint32 kFolderVersion = 3;
// A UI thread that does not hand out the parent handle in this time gets no parent.
constexpr auto kHandleWait = std::chrono::seconds(5);

// Takes ownership of `error` and frees it; null gives a general text.
std::string take_message(GError* error) {
  std::string message = error ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

// A main context of this thread's own, so portal signals are dispatched here.
class OwnContext {
 public:
  // GDBus delivers a signal to the context that was thread default at subscription time, so this
  // object has to exist before any Subscription. Push and pop must happen on the same thread.
  OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~OwnContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

// Filled in by the signal callbacks and read by show(). `code` starts at 2, so a portal that
// vanishes without answering reads as "no choice". `results` is an owned reference.
struct Response {
  GMainContext* context = nullptr;
  bool received = false;
  guint32 code = 2;
  GVariant* results = nullptr;
  ~Response() {
    if (results) g_variant_unref(results);
  }
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  auto* response = static_cast<Response*>(data);
  // Only the first outcome counts; unpacking again would overwrite `results` and leak the earlier
  // reference.
  if (response->received) return;
  g_variant_get(parameters, "(u@a{sv})", &response->code, &response->results);
  response->received = true;
  g_main_context_wakeup(response->context);
}

// A portal that goes away mid-dialog will never answer: count it as ended.
void on_owner_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                      gpointer data) {
  auto* response = static_cast<Response*>(data);
  const char* new_owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  // An empty new owner means the name was given up. If another process takes it over directly, the
  // string is not empty and the wait goes on.
  if (response->received || (new_owner && *new_owner)) return;
  response->received = true;
  g_main_context_wakeup(response->context);
}

class Subscription {
 public:
  // The portal's answer on the request object at `path`. The portal broadcasts
  // it, and the bus hands broadcasts only to connections with a match rule: the
  // rule goes out here, ahead of the call on the same connection, so the bus has
  // it before the portal can answer.
  Subscription(GDBusConnection* bus, const std::string& path, Response* response) : bus_(bus) {
    id_ = g_dbus_connection_signal_subscribe(bus, kPortalName, kRequest, "Response", path.c_str(), nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, on_response, response, nullptr);
  }
  // The portal leaving the bus.
  Subscription(GDBusConnection* bus, Response* response) : bus_(bus) {
    // The argument filter on the portal's name keeps other names coming and going on the bus from
    // ending the dialog.
    id_ = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                             "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                             G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, response, nullptr);
  }
  // Ends delivery to the Response pointer, so a Subscription must not outlive the Response it was
  // given.
  ~Subscription() { g_dbus_connection_signal_unsubscribe(bus_, id_); }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

 private:
  GDBusConnection* bus_;
  guint id_;
};

// The counter is atomic because several pool threads may open dialogs at once. Distinct tokens
// give each dialog its own request path, so answers do not mix.
std::string next_token() {
  static std::atomic<unsigned> counter{0};
  return "quorvalex" + std::to_string(++counter);
}

// The object path where the portal will announce the answer to `token`.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // Must follow the portal's own naming rule exactly: ":1.42" becomes "1_42", and with token "t7"
  // the path ends in "/request/1_42/t7".
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the leading ':'
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

GVariant* filter_variant(const FileFilter& filter) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  for (const auto& extension : filter.extensions) {
    // The 0 marks the string as a glob pattern rather than a MIME type. Extension "md" gives (0,
    // '*.[mM][dD]').
    g_variant_builder_add(&patterns, "(us)", 0u, case_insensitive_glob(extension).c_str());
  }
  return g_variant_new("(sa(us))", filter.name.c_str(), &patterns);
}

// Returns a floating value, which the g_variant_new call in show() takes over. Options that do not
// fit the request's kind are left out.
GVariant* options_variant(const DialogRequest& request, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  if (request.kind == DialogKind::pick_files) {
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
  }
  if (request.kind == DialogKind::pick_folder) {
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
  }
  if (request.kind == DialogKind::save_file && !request.suggested_name.empty()) {
    g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(request.suggested_name.c_str()));
  }
  if (request.filter) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add_value(&filters, filter_variant(*request.filter));
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
    // The preselected filter has to equal an entry of "filters", so the same function builds both.
    g_variant_builder_add(&options, "{sv}", "current_filter", filter_variant(*request.filter));
  }
  return g_variant_builder_end(&options);
}

// Also serves as a test that a portal is there: a failed call throws. A value of an unexpected
// type counts as version 0, which is too old for folders.
guint32 portal_version(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties",
                                                "Get", g_variant_new("(ss)", kFileChooser, "version"),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) throw PortalUnavailable(take_message(error));
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  guint32 version = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
  g_variant_unref(value);
  g_variant_unref(reply);
  return version;
}

std::vector<std::filesystem::path> local_paths(GVariant* results) {
  std::vector<std::filesystem::path> paths;
  const char** uris = nullptr;
  // "^a&s" allocates only the array and borrows the strings from `results`, so the array alone is
  // freed and `results` must stay alive through the loop.
  if (results && g_variant_lookup(results, "uris", "^a&s", &uris)) {
    for (const char** uri = uris; *uri; ++uri) {
      GFile* file = g_file_new_for_uri(*uri);
      // A URI without a local path gives null and is dropped, so the result may be shorter than
      // the portal's list.
      if (char* path = g_file_get_path(file)) {
        paths.emplace_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_free(uris);
  }
  return paths;
}

}  // namespace

PortalFileDialogs::PortalFileDialogs(std::function<GtkWindow*()> main_window) : main_window_(std::move(main_window)) {}

std::optional<std::vector<std::filesystem::path>> PortalFileDialogs::show(const DialogRequest& request) {
  // Waiting here would freeze the window, and the parent handle needs this thread.
  if (on_ui_thread()) throw DialogUnavailable("a portal dialog cannot be awaited on the UI thread");
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) throw PortalUnavailable(take_message(error));
  // Releases the connection reference on every way out, including the exceptions below.
  struct Unref {
    GDBusConnection* bus;
    ~Unref() { g_object_unref(bus); }
  } unref{bus};

  // Only folder requests pay for this extra round trip. For the others, a missing portal shows up
  // when the dialog call itself fails.
  if (request.kind == DialogKind::pick_folder && portal_version(bus) < kFolderVersion) {
    throw PortalUnavailable("the portal cannot pick folders");
  }

  // Declaration order matters: locals are destroyed in reverse, so the subscriptions end before
  // `response` goes away, and the context is popped last.
  OwnContext context;
  Response response;
  response.context = context.get();
  const std::string token = next_token();
  auto subscription = std::make_unique<Subscription>(bus, request_path(bus, token), &response);
  Subscription portal_gone(bus, &response);

  const bool parented = request.parented && main_window_;
  std::string parent;
  if (parented) {
    auto handle = ask_ui_thread<std::string>([main_window = main_window_](std::function<void(std::string)> done) {
      export_window_handle(main_window(), std::move(done));
    });
    // If the handle is not ready in time, `parent` stays empty and the dialog opens unattached
    // instead of failing.
    if (handle.wait_for(kHandleWait) == std::future_status::ready) parent = handle.get();
  }
  // Withdraws the exported handle however show() ends. The posted work copies both values because
  // it may run after this frame is gone.
  struct Unexport {
    const std::function<GtkWindow*()>& main_window;
    const std::string& handle;
    ~Unexport() {
      if (handle.empty()) return;
      post_to_ui_thread([main_window = main_window, handle = handle] { unexport_window_handle(main_window(), handle); });
    }
  } unexport{main_window_, parent};

  const char* method = request.kind == DialogKind::save_file ? "SaveFile" : "OpenFile";
  // This call waits only for the request path, not for the user, so the default timeout of -1 does
  // not limit how long the dialog may stay open.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kFileChooser, method,
      g_variant_new("(ss@a{sv})", parent.c_str(), "", options_variant(request, token)), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) throw PortalUnavailable(take_message(error));
  const char* handle_path = nullptr;
  g_variant_get(reply, "(&o)", &handle_path);
  // `handle_path` points into `reply`, so it must be used before the reply is released.
  if (request_path(bus, token) != handle_path) {
    // Older portals choose the request path themselves.
    subscription = std::make_unique<Subscription>(bus, handle_path, &response);
  }
  g_variant_unref(reply);

  while (!response.received) g_main_context_iteration(context.get(), TRUE);
  // Stops Response delivery before the results are read.
  subscription.reset();

  // Code 1 is a cancel and 2 any other ending; both give nullopt, as does a choice with no local
  // path.
  if (response.code != 0) return std::nullopt;
  auto paths = local_paths(response.results);
  if (paths.empty()) return std::nullopt;
  return paths;
}

}  // namespace quorvalex_platform::dialogs
