#pragma once
// The Publisher's bridge and its platform-editor opener.

#include "commands/call.hpp"

namespace quorvalex_desktop::publisher {

void publisher_request(Call& call);      // asynchronous: {"request"}
void publisher_open_editor(Call& call);  // immediate: {"platform", "endpoint"}

}  // namespace quorvalex_desktop::publisher
