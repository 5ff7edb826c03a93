#pragma once
// The window "main" with its one web view showing the embedded front end.
//
// - Assets come from the AssetTable under quorvalex://localhost/, the page's
//   security policy on every HTML answer, not-found for anything else.
// - The view shows the page itself only; new windows, downloads and permission
//   requests (camera, location ...) are refused.
// - Page calls arrive through window.quorvalexHost.invoke and are handed to
//   `on_call` on the UI thread, only from our page's main frame.
// - Web storage lives in a persistent data manager under `data_dir`.
// - A crashed web process is replaced by reloading the page; after three that
//   ended before the page had loaded, `on_start_failed` is called instead.
// UI thread only, except emit() and present(), which may be called anywhere.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "gtk/asset_table.hpp"
#include "quorvalex_platform/reply.hpp"
#include "quorvalex_platform/services.hpp"

typedef struct _GtkWindow GtkWindow;

namespace quorvalex_platform {

struct WebHostOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string origin;  // "quorvalex://localhost"
  std::string page;    // "index.html"
  std::string content_security_policy;
  std::string data_dir;
  std::string cache_dir;
  bool automation = false;  // let WebKitWebDriver drive this view
  std::string product_name;
  std::string version;
  // The installed font families, told to the page; listed on a thread of their own meanwhile.
  std::shared_future<std::vector<std::string>> font_families;
};

struct WebHostHandlers {
  // A page call; answer through `reply`, from any thread.
  std::function<void(std::string name, std::string args_json, ReplyPtr reply)> on_call;
  // A close request of the window: true keeps the window open.
  std::function<bool()> on_close_request;
  // The window is gone.
  std::function<void()> on_closed;
  // The page cannot be shown: its web process keeps ending while it loads.
  std::function<void(std::string description)> on_start_failed;
};

class WebHost final : public EventEmitter, public WindowControl {
 public:
  static std::shared_ptr<WebHost> create(const AssetTable& assets, WebHostOptions options, WebHostHandlers handlers);
  ~WebHost() override;

  // Shows the window and loads the page.
  void start();
  // Whether the page is loaded in a live web process.
  bool page_loaded() const;
  GtkWindow* window() const;

  void emit(std::string_view event) override;
  void emit_payload(std::string_view event, std::string payload_json) override;
  void present() override;

  struct Impl;

 private:
  explicit WebHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvalex_platform
