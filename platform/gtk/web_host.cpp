/*
 * Shows the embedded page in a GTK window with a WebKit view and connects it to the program. Page
 * files are answered from the asset table through a custom URI scheme; calls arrive as script
 * messages, are checked against the page's address and a token, and go to the handlers with a
 * reply object that may be answered later. Building creates the window and view, and starting
 * shows them and loads the page. WebKit and GTK are used on the UI thread, so replies, events and
 * requests to present the window are posted there.
 */
#include "gtk/web_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <random>
#include <string_view>

#include "dialogs/ui_thread.hpp"
#include "gtk/bridge_script.hpp"
#include "gtk/gpu_render_node.hpp"
#include "quorvalex_core/url.hpp"

namespace quorvalex_platform {

using dialogs::post_to_ui_thread;

namespace {

// Must equal the name under which the bridge script looks up its message handler.
constexpr const char* kChannel = "quorvalex";
constexpr const char* kRefused = "Only the Quorvalex page may call the program.";
constexpr const char* kUnanswered = "The command gave no answer.";

// 32 hex digits carry 4 bits each, 128 in total. They contain no line end, which the message
// format needs to separate its fields.
std::string random_token() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token.push_back(kHex[device() % 16]);
  return token;
}

// "quorvalex://localhost/..." of our own origin, nothing else.
bool is_our_page(const char* uri, const std::string& origin) {
  if (!uri) return false;
  std::string_view text(uri);
  return text.size() > origin.size() && text.substr(0, origin.size()) == origin && text[origin.size()] == '/';
}

// The page itself, with any query or fragment. The view shows nothing else:
// another asset in its place would drop the page's work and leave nobody to
// answer a close request.
bool is_the_page(const char* uri, const quorvalex_core::url::Url& page) {
  if (!uri) return false;
  // Comparing parsed parts leaves query and fragment out, so the page with "?x=1#top" still counts
  // as the page. An address that cannot be parsed does not.
  auto shown = quorvalex_core::url::parse(uri);
  return shown && shown->scheme == page.scheme && shown->host == page.host && shown->port == page.port &&
         shown->username.empty() && shown->password.empty() && shown->path == page.path;
}

// The answer channel of one bridge message. The WebKit reply object is only
// touched on the UI thread.
class BridgeReply final : public Reply {
 public:
  // Takes its own references, because the answer may come long after the signal handler that
  // supplied these objects has returned.
  BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  // Runs when the last holder lets go, on whatever thread that is. A reply dropped without an
  // answer sends an error, so the page's promise does not wait for ever.
  ~BridgeReply() override {
    // The posted work runs after this object is gone, so it captures copies of the members instead
    // of `this`.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    bool answered = this->answered();
    post_to_ui_thread([reply, context, answered] {
      if (!answered) send(reply, context, bridge_error(kUnanswered));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 protected:
  void deliver_value(std::string json) override { deliver(bridge_value(json)); }
  void deliver_error(std::string sentence) override { deliver(bridge_error(sentence)); }

 private:
  static void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    // Passed with its length, so the text is not cut at an embedded NUL.
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  // May be called off the UI thread: it takes extra references and posts the send, and the posted
  // work releases them.
  void deliver(std::string text) {
    // The reply object outlives this call: the destructor's unref is posted
    // after this send, and posted work runs in order.
    WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
    JSCContext* context = JSC_CONTEXT(g_object_ref(context_));
    post_to_ui_thread([reply, context, text = std::move(text)] {
      send(reply, context, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

// The first two failures lead to a reload, the third to on_start_failed.
constexpr int kMaxFailedStarts = 3;

// Signal handlers and the scheme callback receive this object's address as their data, so it must
// not move once build() has run.
struct WebHost::Impl {
  // Held by reference; the table must outlive the host.
  const AssetTable& assets;
  WebHostOptions options;
  // on_call, on_close_request and on_start_failed are called without a check and must be set;
  // on_closed may be empty.
  WebHostHandlers handlers;
  // Drawn once per host and built into the script once, so it stays the same when the page is
  // reloaded.
  std::string token = random_token();
  // Uses `options` through page_uri(), so it must be declared after it. An origin and page that do
  // not form a valid URL make value() fail here.
  quorvalex_core::url::Url page = quorvalex_core::url::parse(page_uri()).value();
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Set when the page's load is committed, not when it has finished; cleared when a load fails or
  // the web process ends.
  bool page_loaded = false;
  // True from the moment a reload is scheduled until its timer fires.
  bool reload_pending = false;
  // Web processes that ended before the page they were loading had finished.
  int failed_starts = 0;

  Impl(const AssetTable& a, WebHostOptions o, WebHostHandlers h)
      : assets(a), options(std::move(o)), handlers(std::move(h)) {}

  std::string page_uri() const { return options.origin + "/" + options.page; }

  // --- the asset scheme ---------------------------------------------------
  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->answer(request);
  }

  // Each request gets a response: 200 with the asset, or an empty 404 for another method, a
  // foreign origin, a malformed path or an unknown entry.
  void answer(WebKitURISchemeRequest* request) {
    GBytes* bytes = nullptr;
    std::string path;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A request that reports no method is treated like GET.
    bool readable = !method || g_strcmp0(method, "GET") == 0 || g_strcmp0(method, "HEAD") == 0;
    if (readable && is_our_page(webkit_uri_scheme_request_get_uri(request), options.origin)) {
      // Entries are looked up by their decoded path, so "/a%20b.svg" finds "/a b.svg". A broken
      // escape or "%00" yields null and ends as a 404.
      if (char* decoded = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr)) {
        path = decoded;
        g_free(decoded);
        bytes = assets.lookup(path);
      }
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    WebKitURISchemeResponse* response;
    if (bytes) {
      gsize size = g_bytes_get_size(bytes);
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
      g_object_unref(stream);
      std::string type(content_type_for(path));
      webkit_uri_scheme_response_set_content_type(response, type.c_str());
      // Also as a header: answers taken from WebKit's memory cache keep only headers.
      soup_message_headers_replace(headers, "Content-Type", type.c_str());
      if (type == "text/html") {
        // The policy governs a document, so it is sent with HTML only.
        soup_message_headers_append(headers, "Content-Security-Policy", options.content_security_policy.c_str());
      }
      webkit_uri_scheme_response_set_status(response, 200, "OK");
      g_bytes_unref(bytes);
    } else {
      GInputStream* stream = g_memory_input_stream_new();
      response = webkit_uri_scheme_response_new(stream, 0);
      g_object_unref(stream);
      webkit_uri_scheme_response_set_content_type(response, "text/plain");
      webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  // --- the bridge ----------------------------------------------------------
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Created before the checks, so a refused message is answered through the same object as an
    // accepted one.
    auto answer = std::make_shared<BridgeReply>(reply, jsc_value_get_context(value));
    BridgeMessage message;
    // The first of two conditions: the view must currently show our page, and the message must
    // carry the token that the script was given.
    bool from_our_page = is_the_page(webkit_web_view_get_uri(self->view), self->page);
    bool parsed = false;
    if (from_our_page && jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      // The parser copies the fields into `message`, so the text can be freed right after.
      parsed = parse_bridge_message(text, message);
      g_free(text);
    }
    if (!parsed || message.token != self->token) {
      answer->fail(kRefused);
      return TRUE;
    }
    // The handler shares ownership of the reply and may keep it to answer later. Returning TRUE
    // tells WebKit that the message is taken care of.
    self->handlers.on_call(std::move(message.name), std::move(message.args_json), answer);
    return TRUE;
  }

  // --- navigation and windows ---------------------------------------------
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<Impl*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        // Reloads and the first load pass this test as well, since they ask for the page's own
        // address. Links to other addresses are dropped.
        if (is_the_page(webkit_uri_request_get_uri(request), self->page)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        // TRUE marks the decision as made and keeps WebKit's default handling from running.
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);  // never a download
        }
        return TRUE;
      }
      default:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }

  // Null means that no view is created for a window the page asks to open.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
      // On commit the view's address is that of the document actually being shown, so it is
      // compared at this point.
      self->page_loaded = is_the_page(webkit_web_view_get_uri(view), self->page);
    }
    // WebKit reports a finish after a failed load too. By then on_load_failed has cleared
    // page_loaded, so such a load does not reset the count.
    if (event == WEBKIT_LOAD_FINISHED && self->page_loaded) self->failed_starts = 0;
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    static_cast<Impl*>(data)->page_loaded = false;
    // FALSE leaves the failure to WebKit's default handling.
    return FALSE;
  }

  // Three ends in a row without a finished load count 1, 2, 3: two reloads, then on_start_failed.
  // A finished load sets the count to 0, so a later end starts again at 1.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->page_loaded = false;
    const char* how = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "stopped";
    // A reload is already scheduled, so a further report neither counts nor starts a second timer.
    if (self->reload_pending) return;
    // A page that never comes up is not reloaded for ever.
    if (++self->failed_starts >= kMaxFailedStarts) {
      self->handlers.on_start_failed("the page could not be shown: its web process " + std::string(how) + " " +
                                     std::to_string(self->failed_starts) + " times while it was loading");
      return;
    }
    std::fprintf(stderr, "quorvalex: the page's web process ended (%s); reloading the page\n", how);
    self->reload_pending = true;
    // A short pause, so a page that crashes at once does not spin.
    g_timeout_add(
        500,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<Impl*>(data);
          // Cleared before the load, so that a process ending during this reload is counted and
          // handled again.
          self->reload_pending = false;
          webkit_web_view_load_uri(self->view, self->page_uri().c_str());
          return G_SOURCE_REMOVE;
        },
        self);
  }

  // --- the window -----------------------------------------------------------
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // TRUE stops GTK from destroying the window, so a true answer from the handler keeps it open.
    return self->handlers.on_close_request() ? TRUE : FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Both pointers are cleared before on_closed runs, so posted events and present requests that
    // come later find null and return.
    self->window = nullptr;
    self->view = nullptr;
    if (self->handlers.on_closed) self->handlers.on_closed();
  }

  // --- automation -------------------------------------------------------------
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->options.product_name.c_str());
    // Starting from zero covers a short version text: "2.5" is reported as 2.5.0.
    guint64 major = 0, minor = 0, micro = 0;
    std::sscanf(self->options.version.c_str(), "%lu.%lu.%lu", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                       // The automation session gets the existing view instead of a new one.
                       // WebKit accepts it because build() created it as controlled by automation.
                       return static_cast<Impl*>(data)->view;
                     }),
                     self);
  }

  // The page's own icon, when an SVG loader is installed; no icon otherwise.
  void set_icon() {
    GBytes* svg = assets.lookup("/favicon.svg");
    if (!svg) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (loader) {
      // The size has to be requested before the first write, while the loader has not yet fixed
      // it.
      gdk_pixbuf_loader_set_size(loader, 256, 256);
      gsize size = 0;
      auto* data = static_cast<const guchar*>(g_bytes_get_data(svg, &size));
      bool loaded = gdk_pixbuf_loader_write(loader, data, size, nullptr);
      // Close must run even after a failed write, so it stands on the left of the &&.
      loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded;
      // The image belongs to the loader. The window takes its own reference before the loader is
      // released.
      if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
      }
      g_object_unref(loader);
    }
    g_bytes_unref(svg);
  }

  // Sets up the context, scheme and script handler before the view, which takes them at
  // construction. It neither shows the window nor loads the page; start() does that.
  void build() {
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", options.data_dir.c_str(), "base-cache-directory", options.cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    std::string scheme = options.origin.substr(0, options.origin.find(':'));
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &Impl::serve, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Without this the page would not count as a secure context; the next call lets it make CORS
    // requests to its own scheme.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    // Nothing leaves the page as a download (a context-menu "Download" included).
    g_signal_connect(context, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }),
                     nullptr);

    webkit_web_context_set_automation_allowed(context, options.automation);
    if (options.automation) {
      g_signal_connect(context, "automation-started", G_CALLBACK(&Impl::on_automation_started), this);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // get() waits for the font list if it is not ready yet, so a slow list delays the window.
    // Without a list the page sees an empty array.
    std::string script = bridge_script(
        token, options.font_families.valid() ? options.font_families.get() : std::vector<std::string>{});
    // Injected at document start, so window.quorvalexHost exists before the page's own scripts
    // run.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    std::string signal = std::string("script-message-with-reply-received::") + kChannel;
    // Connected before the handler is registered, so no message can arrive without a receiver.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&Impl::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);

    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-javascript-markup", TRUE, nullptr);
    // With no GPU, compositing means software GL plus a copy of each frame through shared memory:
    // painting straight into the view's backing store shows a keystroke several times sooner.
    if (!has_gpu_render_node()) {
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    // The context, content manager and automation flag can be set only at construction, hence
    // g_object_new with properties.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "settings", settings, "is-controlled-by-automation",
                                        options.automation ? TRUE : FALSE, nullptr));
    // The view holds its own references to these three objects, so the local ones are given up.
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);

    g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(&Impl::on_create), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(&Impl::on_permission), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(&Impl::on_load_failed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Impl::on_web_process_terminated), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
    GdkGeometry geometry{};
    geometry.min_width = options.min_width;
    geometry.min_height = options.min_height;
    // Only the minimum size is read from `geometry`, as the hint flag says; the other fields are
    // ignored.
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // The window takes over the view's floating reference, so the two go away together and
    // on_destroy clears both pointers.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(&Impl::on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(&Impl::on_destroy), this);
  }
};

std::shared_ptr<WebHost> WebHost::create(const AssetTable& assets, WebHostOptions options, WebHostHandlers handlers) {
  auto impl = std::make_unique<Impl>(assets, std::move(options), std::move(handlers));
  impl->build();
  return std::shared_ptr<WebHost>(new WebHost(std::move(impl)));
}

WebHost::WebHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
WebHost::~WebHost() = default;

void WebHost::start() {
  gtk_widget_show_all(impl_->window);
  gtk_window_present(GTK_WINDOW(impl_->window));
  webkit_web_view_load_uri(impl_->view, impl_->page_uri().c_str());
  // Drawn while the page's web process starts, not before its load is asked for.
  impl_->set_icon();
}

bool WebHost::page_loaded() const { return impl_->page_loaded; }

// Null once the window has been destroyed, so callers must check it.
GtkWindow* WebHost::window() const { return impl_->window ? GTK_WINDOW(impl_->window) : nullptr; }

void WebHost::emit(std::string_view event) { emit_payload(event, "null"); }

void WebHost::emit_payload(std::string_view event, std::string payload_json) {
  // The script text is built on the calling thread, so `event` need not outlive this call. The UI
  // thread only evaluates it.
  post_to_ui_thread([impl = impl_.get(), script = event_script(std::string(event), payload_json)] {
    if (!impl->view) return;
    // -1 means the text ends at its NUL. With no callback, the result and any script error are not
    // reported.
    webkit_web_view_evaluate_javascript(impl->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void WebHost::present() {
  post_to_ui_thread([impl = impl_.get()] {
    if (!impl->window) return;
    // Covers a minimised and a hidden window before asking for it to be brought to the front.
    gtk_window_deiconify(GTK_WINDOW(impl->window));
    gtk_widget_show(impl->window);
    gtk_window_present(GTK_WINDOW(impl->window));
  });
}

}  // namespace quorvalex_platform
