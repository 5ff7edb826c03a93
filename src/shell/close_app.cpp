/*
 * Requests the exit first, then still answers the page.
 */
#include "shell/shell_commands.hpp"

namespace quorvalex_desktop {

void close_app(Call& call) {
  call.services->app->exit(0);
  call.reply->succeed(json_null());
}

}  // namespace quorvalex_desktop
