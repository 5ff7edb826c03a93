#pragma once
// The main window's handle as a portal expects it as parent_window:
// "x11:XID" under X11, "wayland:HANDLE" under Wayland, "" when neither.

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace quorvalex_platform::dialogs {

// UI thread only. Calls `done` on the UI thread, possibly later: a Wayland
// handle is exported asynchronously by the compositor.
void export_window_handle(GtkWindow* window, std::function<void(std::string)> done);

// UI thread only. Ends a Wayland export; nothing to do under X11.
void unexport_window_handle(GtkWindow* window, const std::string& handle);

}  // namespace quorvalex_platform::dialogs
