#pragma once
#include <string>

#include "quorvalex_platform/reply.hpp"
#include "quorvalex_platform/services.hpp"

namespace quorvalex_desktop {

// Every call of the page: the 20 commands, then the allow-listed framework
// operations; any other name fails with
// unknown_command's sentence.
void page_call(quorvalex_platform::Services& services, std::string name, std::string args_json,
               quorvalex_platform::ReplyPtr reply);

std::string unknown_command(const std::string& name);

}  // namespace quorvalex_desktop
