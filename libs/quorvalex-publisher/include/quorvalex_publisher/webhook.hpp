#pragma once
// Signed webhooks: the job's snapshot sent to the user's own HTTPS receiver
// as one HMAC-signed JSON request, and later, on the user's command, a
// signed status request for the same delivery. Only a receipt that repeats
// the request's idempotency key settles anything.

#include <optional>
#include <string>

#include "quorvalex_publisher/network_client.hpp"
#include "quorvalex_publisher/records.hpp"
#include "quorvalex_publisher/transport.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher::webhook {

inline constexpr std::size_t min_secret_bytes = 32;
inline constexpr std::size_t max_secret_bytes = 1024;

// The message of a request that was sent but settled nothing.
inline constexpr const char* not_verified =
    "Delivery could not be verified. Check the destination before retrying.";

// What Transport::webhook sends: the body exactly as signed.
struct Request {
  std::string url;  // normalised endpoint
  std::string body;
  std::string timestamp;  // whole seconds since 1970, decimal
  std::string signature;  // "v1=" + 64 lowercase hex digits
  std::string idempotency_key;
};

// The key a receiver de-duplicates by: the same for a delivery, its retries
// and its status requests. Fails with the endpoint check's error when the key
// needs the normalised endpoint.
quorvalex_core::Result<std::string, Error> idempotency_key(const Target& target,
                                                           const Submission& snapshot);

// "v1=" and the lowercase hex HMAC-SHA256 of timestamp "." body.
std::string signature(std::string_view secret, std::string_view timestamp, std::string_view body);

// A new delivery of the target, or, given `checking`, the status request of
// that delivery. Never fails as a call: every outcome is a delivery.
Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport, const Delivery* checking = nullptr);

// POSTs the request with its four headers; the status and the answer's JSON,
// or none when sending fails or the answer is oversized or not JSON.
std::optional<Reply> send_with_client(network::Client client, const Request& request);

}  // namespace quorvalex_publisher::webhook
