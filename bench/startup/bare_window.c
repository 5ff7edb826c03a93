/* The yardstick for start-up: a GTK window holding one WebKit view that shows a one-line
 * page, and nothing else. It answers WebKitWebDriver as the program does, so the benchmark
 * starts and times both the same way. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static GtkWidget *view;

static WebKitWebView *automation_view(WebKitAutomationSession *session, gpointer data) {
    (void)session;
    (void)data;
    return WEBKIT_WEB_VIEW(view);
}

static void automation_started(WebKitWebContext *context, WebKitAutomationSession *session, gpointer data) {
    (void)context;
    (void)data;
    WebKitApplicationInfo *info = webkit_application_info_new();
    webkit_application_info_set_name(info, "bare-window");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), NULL);
}

int main(int argc, char **argv) {
    gboolean automation = FALSE;
    for (int i = 1; i < argc; i++) automation |= strcmp(argv[i], "--automation") == 0;
    gtk_init(&argc, &argv);

    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_set_automation_allowed(context, automation);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), NULL);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1240, 820);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", automation, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><title>Bare</title><p>One line of text.</p>", "http://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
