#include "dialogs/ui_thread.hpp"

#include <glib.h>

namespace quorvalex_platform::dialogs {

void post_to_ui_thread(std::function<void()> work) {
  // Always a source of its own: g_main_context_invoke could run the work on
  // the calling thread whenever the UI thread does not hold the context.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace quorvalex_platform::dialogs
