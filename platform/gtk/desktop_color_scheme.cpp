/*
 * Asks the desktop portal for its colour scheme and copies the answer into GTK's dark-theme
 * setting. The steps are chained through asynchronous callbacks: the proxy is created, its change
 * signal is connected, and then the current value is read. Both the read and later signals end in
 * the same function, which unwraps the value and ignores what it does not recognise.
 */
#include "gtk/desktop_color_scheme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>

namespace quorvalex_platform {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// An unrecognised value leaves the GTK setting as it was. NoPreference and Light both switch the
// dark theme off.
void apply(GVariant* value) {
  auto scheme = color_scheme_from(value);
  if (!scheme) return;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *scheme == ColorScheme::Dark,
               nullptr);
}

void on_setting_changed(GDBusProxy*, const char*, const char* signal, GVariant* parameters, gpointer) {
  // The type is checked first because g_variant_get requires a value that matches its format
  // string.
  if (std::strcmp(signal, "SettingChanged") != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from `parameters`; `value` is a new reference and is released
  // below.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0) apply(value);
  g_variant_unref(value);
}

// A non-null `fallback_to_read` marks the first attempt. The retry passes null, so a second
// failure ends the chain and the setting stays unchanged.
void on_read(GObject* source, GAsyncResult* result, gpointer fallback_to_read) {
  GDBusProxy* proxy = G_DBUS_PROXY(source);
  GError* error = nullptr;
  GVariant* reply = g_dbus_proxy_call_finish(proxy, result, &error);
  if (reply) {
    apply(reply);
    g_variant_unref(reply);
  } else if (fallback_to_read) {
    // Portals older than ReadOne answer the same question through Read.
    g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", kNamespace, kKey), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                      on_read, nullptr);
  }
  g_clear_error(&error);
}

void on_proxy(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, &error);
  if (!proxy) {
    g_clear_error(&error);
    return;
  }
  // The proxy lives as long as the program, so changes keep arriving.
  g_signal_connect(proxy, "g-signal", G_CALLBACK(on_setting_changed), nullptr);
  // Asked after the signal is connected, so a change made while the read is under way is still
  // noticed.
  g_dbus_proxy_call(proxy, "ReadOne", g_variant_new("(ss)", kNamespace, kKey), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                    on_read, GINT_TO_POINTER(1));
}

}  // namespace

// A ReadOne reply needs two steps to reach the number (tuple, variant), a Read reply three (tuple,
// variant, variant), and a value from the change signal none.
std::optional<ColorScheme> color_scheme_from(GVariant* value) {
  if (!value) return std::nullopt;
  // An own reference lets the loop release `current` at each step without touching the caller's.
  GVariant* current = g_variant_ref(value);
  // Unwrap the reply tuple and any variant boxes around the number.
  for (int depth = 0; depth < 4; ++depth) {
    GVariant* inner = nullptr;
    if (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
      inner = g_variant_get_variant(current);
    } else if (g_variant_is_of_type(current, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(current) == 1) {
      inner = g_variant_get_child_value(current, 0);
    } else {
      break;
    }
    // The inner value holds its own reference, so the wrapper can go first.
    g_variant_unref(current);
    current = inner;
  }
  std::optional<ColorScheme> scheme;
  if (g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32)) {
    switch (g_variant_get_uint32(current)) {
      case 0: scheme = ColorScheme::NoPreference; break;
      case 1: scheme = ColorScheme::Dark; break;
      case 2: scheme = ColorScheme::Light; break;
      default: break;
    }
  }
  g_variant_unref(current);
  return scheme;
}

void follow_desktop_color_scheme() {
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION,
                           static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES),
                           nullptr, kPortalName, kPortalPath, kSettings, nullptr, on_proxy, nullptr);
}

}  // namespace quorvalex_platform
