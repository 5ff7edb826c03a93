#pragma once
// Taking files to open into the queue and handing them to the page.

#include <string>
#include <vector>

#include "commands/call.hpp"

namespace quorvalex_desktop::open_requests {

// Queues what it accepts of `paths`, then always emits "request-open" and
// presents the main window. Any thread. A poisoned queue drops the offer.
void enqueue(quorvalex_platform::Services& services, const std::vector<std::string>& paths);

// A second launch handed over its argument list and working folder.
void second_instance_callback(quorvalex_platform::Services& services, const std::vector<std::string>& arguments,
                              const std::string& working_folder);

// Immediate: the oldest request as {"id", "name"}, or null. It stays queued.
void pending_open(Call& call);

// Asynchronous: {"id", "accept"}; removes the oldest request and opens it.
void resolve_open(Call& call);

}  // namespace quorvalex_desktop::open_requests
