/*
 * Turns a GTK window into the text by which another process can name it, choosing the windowing
 * system at run time among those compiled in. X11 answers inside the call, while Wayland parks the
 * callback on the heap until the compositor replies. A Wayland export stays open until the
 * unexport function ends it.
 */
#include "dialogs/window_handle.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstdio>

namespace quorvalex_platform::dialogs {

void export_window_handle(GtkWindow* window, std::function<void(std::string)> done) {
  GdkWindow* gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gdk_window) return done("");
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(gdk_window)) {
    // "x11:", at most 16 hex digits and the terminator make 21 bytes, so 32 are enough.
    char handle[32];
    std::snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(gdk_x11_window_get_xid(gdk_window)));
    return done(handle);
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_WINDOW(gdk_window)) {
    auto* pending = new std::function<void(std::string)>(std::move(done));
    gboolean started = gdk_wayland_window_export_handle(
        gdk_window,
        [](GdkWindow*, const char* handle, gpointer data) {
          (*static_cast<std::function<void(std::string)>*>(data))(std::string("wayland:") + handle);
        },
        pending, [](gpointer data) { delete static_cast<std::function<void(std::string)>*>(data); });
    // GDK runs neither callback for an export it refused, so the empty answer and the delete both
    // happen here.
    if (!started) {
      (*pending)("");
      delete pending;
    }
    return;
  }
#endif
  done("");
}

void unexport_window_handle([[maybe_unused]] GtkWindow* window, [[maybe_unused]] const std::string& handle) {
#ifdef GDK_WINDOWING_WAYLAND
  if (!window || handle.rfind("wayland:", 0) != 0) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window)) gdk_wayland_window_unexport_handle(gdk_window);
#endif
}

}  // namespace quorvalex_platform::dialogs
