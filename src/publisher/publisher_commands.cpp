#include "publisher/publisher_commands.hpp"

namespace quorvalex_desktop::publisher {

void publisher_request(Call& call) { answer_not_available(call); }
void publisher_open_editor(Call& call) { answer_not_available(call); }

}  // namespace quorvalex_desktop::publisher
