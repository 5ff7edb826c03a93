// A stand-in for the desktop's FileChooser portal, for tests on a private
// session bus. Each dialog request is appended to the log as one JSON line;
// request N (from 0) is answered by line N of the script, waiting until that
// line exists:
//   {"paths": ["/abs/file.md", ...]}   the user picked these
//   {"cancel": true}                    the user cancelled
// Prints "ready" on standard output once the portal name is owned.

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

// GDBus checks an incoming call's arguments against this XML before it reaches on_call, so the
// handler can unpack them without testing their types. Both methods have the same signature, which
// lets one handler serve both.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// One instance lives in main for as long as the loop runs, and handlers reach it through their
// user-data pointer. `requests` is the index the next request will get, so it also selects that
// request's script line.
struct Portal {
  std::string script;
  std::string log;
  guint32 version = 4;
  GDBusConnection* bus = nullptr;
  size_t requests = 0;
};

// A request still waiting for its script line. on_call allocates it, the timer carries it, and
// try_answer deletes it once the answer has been sent.
struct Pending {
  Portal* portal;
  size_t index;
  std::string path;
};

// Recursive conversion for the log, testing the specific types first. Byte strings and a{sv}
// dictionaries are containers too, so the general container branch must come after them. A filter
// pattern (0, '*.[mM][dD]') becomes [0, "*.[mM][dD]"].
nlohmann::json to_json(GVariant* value) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return static_cast<bool>(g_variant_get_boolean(value));
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    return g_variant_get_string(value, nullptr);
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) return g_variant_get_bytestring(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    auto json = to_json(inner);
    g_variant_unref(inner);
    return json;
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARDICT)) {
    nlohmann::json object = nlohmann::json::object();
    GVariantIter iter;
    const char* key;
    GVariant* item;
    g_variant_iter_init(&iter, value);
    // The & borrows the key from `value`, while `item` arrives as a new reference that has to be
    // released on each pass.
    while (g_variant_iter_next(&iter, "{&sv}", &key, &item)) {
      object[key] = to_json(item);
      g_variant_unref(item);
    }
    return object;
  }
  if (g_variant_is_container(value)) {
    nlohmann::json array = nlohmann::json::array();
    GVariantIter iter;
    GVariant* item;
    g_variant_iter_init(&iter, value);
    while ((item = g_variant_iter_next_value(&iter))) {
      array.push_back(to_json(item));
      g_variant_unref(item);
    }
    return array;
  }
  // Remaining scalar types are logged as annotated text: a 64-bit unsigned 5 becomes the string
  // "uint64 5".
  gchar* text = g_variant_print(value, TRUE);
  std::string printed = text;
  g_free(text);
  return printed;
}

// Reopens the file on each call, so lines that a test appends later are found by a later poll.
std::optional<std::string> script_line(const std::string& script, size_t index) {
  std::ifstream in(script);
  std::string line;
  for (size_t i = 0; std::getline(in, line); ++i) {
    // getline sets eof when the text ends without a newline. A line still being written is
    // therefore passed over rather than parsed half finished.
    if (i == index && !in.eof()) return line;
  }
  return std::nullopt;  // not written yet, or its newline not yet written
}

// Code 0 with a "uris" list reports a choice. An answer without "paths", such as {"cancel": true},
// leaves code 1 and an empty dictionary.
void respond(const Pending& pending, const nlohmann::json& answer) {
  guint32 code = 1;
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (answer.contains("paths")) {
    code = 0;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& path : answer["paths"]) {
      gchar* uri = g_filename_to_uri(path.get<std::string>().c_str(), nullptr, nullptr);
      // g_filename_to_uri gives null for a path it cannot convert, such as a relative one. An "s"
      // value must not be null, so an empty string takes its place.
      g_variant_builder_add(&uris, "s", uri ? uri : "");
      g_free(uri);
    }
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
  }
  // A broadcast from the request object, as the desktop's portal sends it: only
  // a caller that added a match rule receives it.
  g_dbus_connection_emit_signal(pending.portal->bus, nullptr, pending.path.c_str(),
                                "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", code, &results), nullptr);
}

// Timer callback: it keeps its source alive until the script line exists, then responds once and
// removes itself. Waiting this way leaves the main loop free to accept other requests meanwhile.
gboolean try_answer(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  auto line = script_line(pending->portal->script, pending->index);
  if (!line) return G_SOURCE_CONTINUE;
  // With exceptions turned off, a parse failure yields a discarded value. That, or JSON that is
  // not an object, is answered as a cancel so the caller does not wait forever.
  nlohmann::json answer = nlohmann::json::parse(*line, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) answer = {{"cancel", true}};
  respond(*pending, answer);
  delete pending;
  return G_SOURCE_REMOVE;
}

// The stream is closed on return, so the whole line has been handed to the file before on_call
// goes on to arm the timer.
void append_log(const Portal& portal, const nlohmann::json& entry) {
  std::ofstream out(portal.log, std::ios::app);
  out << entry.dump() << '\n';
}

// Replies at once with the request's object path; the user's answer follows later as a signal on
// that path. The `method` argument only goes into the log, since OpenFile and SaveFile are handled
// alike.
void on_call(GDBusConnection*, const char* sender, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  const char* parent = nullptr;
  const char* title = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
  const char* token = nullptr;
  // A caller that names its own token can work out the path before calling. Without one the
  // current count is used, so a first request gets "fake0"; this has to run before the counter is
  // raised below.
  std::string handle_token = g_variant_lookup(options, "handle_token", "&s", &token)
                                 ? token
                                 : "fake" + std::to_string(portal->requests);
  // Skips the leading ':' of the unique name and replaces dots, which object paths do not allow:
  // ":1.42" with token "t7" gives a path ending in "/request/1_42/t7".
  std::string sender_part = sender + 1;
  for (char& c : sender_part) {
    if (c == '.') c = '_';
  }
  auto* pending = new Pending{portal, portal->requests++,
                              "/org/freedesktop/portal/desktop/request/" + sender_part + "/" + handle_token};
  // Copies the borrowed strings and the options into JSON, which must happen before `options` is
  // released.
  nlohmann::json entry = {{"method", method}, {"parent_window", parent}, {"title", title}, {"options", to_json(options)}};
  g_variant_unref(options);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", pending->path.c_str()));
  // Logged once the reply is on the bus, so a test that sees the request can
  // stop this portal without the caller missing its reply.
  g_dbus_connection_flush_sync(portal->bus, nullptr, nullptr);
  append_log(*portal, entry);
  // Polls every 20 ms. The timer starts only after the reply was flushed, so the Response signal
  // cannot overtake the path it belongs to.
  g_timeout_add(20, try_answer, pending);
}

GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError** error,
                          gpointer data) {
  if (std::strcmp(name, "version") == 0) return g_variant_new_uint32(static_cast<Portal*>(data)->version);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

}  // namespace

// Exits with 2 on missing arguments and 1 when there is no session bus or the portal name cannot
// be held; otherwise it serves until it is stopped.
int main(int argc, char** argv) {
  Portal portal;
  // Flags are read in pairs: an unknown flag is skipped along with its value, and a last flag
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--script") portal.script = argv[i + 1];
    else if (flag == "--log") portal.log = argv[i + 1];
    else if (flag == "--version") portal.version = static_cast<guint32>(std::stoul(argv[i + 1]));
  }
  if (portal.script.empty() || portal.log.empty()) {
    std::fprintf(stderr, "usage: %s --script FILE --log FILE [--version N]\n", argv[0]);
    return 2;
  }

  GError* error = nullptr;
  portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!portal.bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, on_get_property, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // already finds the interface behind it.
  g_dbus_connection_register_object(portal.bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                    &portal, nullptr, &error);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(
      portal.bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const char*, gpointer) { std::cout << "ready" << std::endl; },
      [](GDBusConnection*, const char*, gpointer data) {
        std::fprintf(stderr, "the portal name is taken\n");
        g_main_loop_quit(static_cast<GMainLoop*>(data));
      },
      loop, nullptr);
  // Only the name-lost handler quits this loop, which is why getting past it counts as failure.
  g_main_loop_run(loop);
  return 1;
}
