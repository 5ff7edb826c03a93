#include "open_requests/open_request_commands.hpp"

namespace quorvalex_desktop::open_requests {

void resolve_open(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop::open_requests
