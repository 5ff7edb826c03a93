#pragma once
// The engine's single entry: one request, one operation, one reply. History
// operations take the store's lock themselves; capabilities, prepare and
// network_check never touch the store.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quorvalex_core/result.hpp"
#include "quorvalex_publisher/error.hpp"
#include "quorvalex_publisher/network_client.hpp"
#include "quorvalex_publisher/store.hpp"

namespace quorvalex_publisher {

// The request as it arrives, read strictly: malformed text, trailing data
// and a leading byte-order mark fail as "no operation"; a key given twice
// makes only the record that holds it unreadable.
nlohmann::json read_request(std::string_view text);

// Runs the request's operation. `hooks` is for tests only.
quorvalex_core::Result<nlohmann::json, Error> dispatch(const Store& store,
                                                       const nlohmann::json& request,
                                                       const network::ClientHooks& hooks = {});

// The reply as compact JSON text.
quorvalex_core::Result<std::string, Error> encode_reply(const nlohmann::json& reply);

}  // namespace quorvalex_publisher
