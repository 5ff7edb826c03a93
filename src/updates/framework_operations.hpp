#pragma once
// Calls of the page besides the 20 commands: the fixed allow-list of the
// configuration (updater, process restart, download handles).

#include <string>

#include "quorvalex_platform/reply.hpp"
#include "quorvalex_platform/services.hpp"

namespace quorvalex_desktop {

bool is_framework_operation(const std::string& name);

// One allow-listed operation (is_framework_operation(name) holds).
void framework_operation(quorvalex_platform::Services& services, const std::string& name, std::string args_json,
                         quorvalex_platform::ReplyPtr reply);

}  // namespace quorvalex_desktop
