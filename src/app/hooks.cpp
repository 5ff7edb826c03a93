#include "app/hooks.hpp"

#include <cstdio>

#include "gtk/single_instance.hpp"
#include "open_requests/open_request_commands.hpp"
#include "open_requests/queue.hpp"

namespace quorvalex_desktop {

void setup_hook(quorvalex_platform::Services& services, const std::vector<std::string>& arguments) {
  // As the system names it: a folder whose name is not UTF-8 still holds the files.
  std::string folder = quorvalex_platform::working_folder();
  if (folder.empty()) {
    std::fprintf(stderr, "quorvalex: the working folder cannot be read; relative file arguments are ignored\n");
  }
  open_requests::enqueue(services, open_requests::requested_paths(arguments, folder));
}

bool window_event_hook(quorvalex_platform::Services& services, bool page_loaded) {
  if (!page_loaded) return false;
  services.events->emit("request-close");
  return true;
}

}  // namespace quorvalex_desktop
