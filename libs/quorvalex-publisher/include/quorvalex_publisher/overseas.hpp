#pragma once
// Ghost (Admin API with a short-lived HS256 token), DEV and Hashnode
// (GraphQL): drafts and posts through each platform's article API.

#include <cstdint>
#include <optional>
#include <string>

#include "quorvalex_publisher/network_client.hpp"
#include "quorvalex_publisher/records.hpp"
#include "quorvalex_publisher/transport.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher::overseas {

inline constexpr const char* hashnode_draft_mutation =
    "mutation QuorvalexDraft($input: CreateDraftInput!) { createDraft(input: $input) { draft { "
    "id } } }";
inline constexpr const char* hashnode_publish_mutation =
    "mutation QuorvalexPublish($input: PublishPostInput!) { publishPost(input: $input) { post { "
    "id url } } }";

// The submission check of a target; targets not in draft or publish mode pass.
quorvalex_core::Result<void, Error> validate_target(const Target& target);

// The Ghost Admin token for an "id:secret" key at `issued_at`, valid for
// 300 seconds; an error (code "credentials") names what is wrong with the key.
quorvalex_core::Result<std::string, Error> ghost_token(std::string_view admin_key,
                                                       std::uint64_t issued_at);

Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport);

// An article API's answer: the status and the body as JSON (null when it is
// not JSON). None when the answer could not be read or is too large.
std::optional<Reply> read_response(
    quorvalex_core::Result<network::HttpResponse, network::SendFailure> sent);

}  // namespace quorvalex_publisher::overseas
