#pragma once
// The one entry of the page's calls: routes the 20 command names (exact,
// case-sensitive) to their bodies. Immediate commands run here, on the UI
// thread, and answer before it returns; asynchronous ones are handed whole,
// arguments unread, to the task runtime.

#include <array>
#include <string>
#include <string_view>

#include "commands/call.hpp"

namespace quorvalex_desktop {

enum class CommandKind { Immediate, Asynchronous };

struct CommandEntry {
  std::string_view name;
  CommandKind kind;
  CommandBody body;
};

const std::array<CommandEntry, 20>& command_table();

// False when `name` is none of the 20: the bridge answers it.
bool command_handler(quorvalex_platform::Services& services, std::string name, std::string args_json,
                     quorvalex_platform::ReplyPtr reply);

}  // namespace quorvalex_desktop
