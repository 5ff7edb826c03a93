#include "app/desktop_main.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.hpp"
#include "app/data_folders.hpp"
#include "app/hooks.hpp"
#include "app/page_calls.hpp"
#include "conversion/output_directory.hpp"
#include "dialogs/desktop_file_dialogs.hpp"
#include "gtk/desktop_color_scheme.hpp"
#include "gtk/installed_fonts.hpp"
#include "gtk/main_loop.hpp"
#include "gtk/opener.hpp"
#include "gtk/single_instance.hpp"
#include "gtk/web_host.hpp"
#include "open_requests/open_request_commands.hpp"
#include "open_requests/queue.hpp"
#include "publisher/publisher_commands.hpp"
#include "quorvalex_config/app_config.hpp"
#include "updates/command_switches.hpp"
#include "updates/install_target.hpp"
#include "updates/updater.hpp"
#include "writer/session.hpp"

namespace quorvalex_desktop {

namespace {

constexpr const char* kAutomationSwitch = "--automation";
// A CA file that Publisher requests trust in place of the system roots, for
// tests that run local platform peers; honoured only under automation.
constexpr std::string_view kPublisherTestCaSwitch = "--publisher-test-ca=";

void manage_publisher_test_hooks(quorvalex_platform::Services& services, const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (!argument.starts_with(kPublisherTestCaSwitch)) continue;
    auto& hooks = services.states.manage<publisher::TestHooks>();
    hooks.client.ca_file = argument.substr(kPublisherTestCaSwitch.size());
    return;
  }
}

quorvalex_platform::updates::UpdaterOptions updater_options(const quorvalex_config::UpdateSettings& settings) {
  quorvalex_platform::updates::UpdaterOptions options;
  options.feed_url = settings.feed;
  options.release_key = settings.public_key;
  options.running = *quorvalex_platform::updates::parse_release_version(quorvalex_config::kVersion);
  options.target = quorvalex_platform::updates::detect_install_target();
  options.download_folder = update_download_folder();
  return options;
}

int fail_to_start(const std::string& description) {
  std::fprintf(stderr, "Error: %s\n", description.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalex_platform;
  // A write past a file-size limit fails with its error (EFBIG) instead of
  // ending the program and its unsaved work.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const auto status = run_command_switch(arguments)) return *status;
  const bool automation = std::find(arguments.begin() + 1, arguments.end(), kAutomationSwitch) != arguments.end();

  // Everything the commands reach exists before any window and before a
  // hand-over can arrive. The updater and the process restart are served as
  // framework operations of the bridge.
  static Services services;
  services.states.manage<open_requests::Requests>();
  services.states.manage<Session>();
  services.states.manage<conversion::OutputDirectory>();
  services.runtime = std::make_shared<TaskRuntime>();
  if (automation) manage_publisher_test_hooks(services, arguments);

  // Listed while the context is built and the window comes up; the page's user script waits for them.
  auto font_families = std::async(std::launch::async, installed_font_families).share();
  auto context = build_context_on_own_thread();
  if (!context) {
    std::fprintf(stderr, "quorvalex: the application context could not be built: %s\n", context.error().c_str());
    return 101;
  }
  services.updater = std::make_shared<updates::Updater>(updater_options(context.value().updates));

  const std::string application_id(quorvalex_config::kApplicationId);
  auto role = claim_single_instance(application_id, arguments, [](std::vector<std::string> others, std::string folder) {
    open_requests::second_instance_callback(services, others, folder);
  });
  if (role == InstanceRole::HandedOver) return 0;
  services.updater->sweep_downloads();

  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    return fail_to_start(std::string("the window system could not be started: cannot open display ") +
                         (display && *display ? display : "(none set)"));
  }
  follow_desktop_color_scheme();

  auto loop = std::make_shared<MainLoop>();
  services.app = loop;
  services.opener = std::make_shared<XdgOpener>();

  const auto& window = quorvalex_config::kMainWindow;
  WebHostOptions options;
  options.title = window.title;
  options.width = window.width;
  options.height = window.height;
  options.min_width = window.min_width;
  options.min_height = window.min_height;
  options.origin = quorvalex_config::kPageOrigin;
  options.page = window.page;
  options.content_security_policy = context.value().content_security_policy;
  options.data_dir = web_data_folder();
  options.cache_dir = web_cache_folder();
  options.automation = automation;
  options.product_name = quorvalex_config::kProductName;
  options.version = quorvalex_config::kVersion;
  options.font_families = font_families;

  static std::shared_ptr<WebHost> host;
  WebHostHandlers handlers;
  handlers.on_call = [](std::string name, std::string args_json, ReplyPtr reply) {
    page_call(services, std::move(name), std::move(args_json), std::move(reply));
  };
  handlers.on_close_request = [] { return window_event_hook(services, host->page_loaded()); };
  handlers.on_closed = [] { services.app->exit(0); };
  handlers.on_start_failed = [](std::string description) { services.app->exit(fail_to_start(description)); };
  host = WebHost::create(*context.value().assets, options, std::move(handlers));
  services.events = host;
  services.window = host;
  services.dialogs = std::make_shared<dialogs::DesktopFileDialogs>([] { return host->window(); });

  // Once the loop runs: the window, then the files of this launch.
  static std::vector<std::string> launch_arguments;
  launch_arguments = arguments;
  // Ahead of any hand-over already waiting on the bus, so this launch's own
  // files are queued first.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer) -> gboolean {
        host->start();
        setup_hook(services, launch_arguments);
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  return loop->run();
}

}  // namespace quorvalex_desktop
