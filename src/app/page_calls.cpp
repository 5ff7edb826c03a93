/*
 * Routes a page call by name: framework operations are matched first, then the command table, and
 * a name that neither takes is answered with a failure.
 */
#include "app/page_calls.hpp"

#include <nlohmann/json.hpp>

#include "commands/command_handler.hpp"
#include "quorvalex_core/utf8.hpp"
#include "updates/framework_operations.hpp"

namespace quorvalex_desktop {

std::string unknown_command(const std::string& name) {
  return "The command " + nlohmann::json(quorvalex_core::utf8::to_lossy(name)).dump() + " does not exist.";
}

void page_call(quorvalex_platform::Services& services, std::string name, std::string args_json,
               quorvalex_platform::ReplyPtr reply) {
  if (is_framework_operation(name)) {
    framework_operation(services, name, std::move(args_json), std::move(reply));
    return;
  }
  // command_handler consumes the name even when it returns false, so the failure sentence needs
  // its own copy.
  std::string kept_name = name;
  if (!command_handler(services, std::move(name), std::move(args_json), reply)) {
    reply->fail(unknown_command(kept_name));
  }
}

}  // namespace quorvalex_desktop
