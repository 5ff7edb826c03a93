/*
 * Queues paths handed to the program, then tells the page and raises the window, even when nothing
 * was accepted.
 */
#include "open_requests/open_request_commands.hpp"
#include "open_requests/queue.hpp"

namespace quorvalex_desktop::open_requests {

void enqueue(quorvalex_platform::Services& services, const std::vector<std::string>& paths) {
  {
    // The inner block releases the queue before the event, so a listener that asks for the queue
    // need not wait.
    auto queue = services.states.get<Requests>().lock();
    if (queue.ok()) {
      for (const auto& path : paths) queue.value()->offer(path);
    }
  }
  services.events->emit("request-open");
  services.window->present();
}

void second_instance_callback(quorvalex_platform::Services& services, const std::vector<std::string>& arguments,
                              const std::string& working_folder) {
  enqueue(services, requested_paths(arguments, working_folder));
}

}  // namespace quorvalex_desktop::open_requests
