#pragma once
// The Publisher's bridge and its platform-editor opener.

#include <string>

#include <nlohmann/json.hpp>

#include "commands/call.hpp"
#include "quorvalex_publisher/network_client.hpp"

namespace quorvalex_desktop::publisher {

// Managed only when a test starts the program with a test CA.
struct TestHooks {
  quorvalex_publisher::network::ClientHooks client;
};

void publisher_request(Call& call);      // asynchronous: {"request"}
void publisher_open_editor(Call& call);  // immediate: {"platform", "endpoint"}

// The job of publisher_request: the store on `folder`, then the operation.
JobAnswer publisher_request_blocking(const std::string& folder, const nlohmann::json& request,
                                     const quorvalex_publisher::network::ClientHooks& hooks = {});

}  // namespace quorvalex_desktop::publisher
