// Signed webhook deliveries and status requests.

#include "quorvalex_publisher/webhook.hpp"

#include <algorithm>

#include "adapters/crypto.hpp"
#include "adapters/outcome.hpp"
#include "ascii.hpp"
#include "quorvalex_publisher/html.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher::webhook {
namespace {

using nlohmann::json;
using quorvalex_core::err;

constexpr const char* secret_message = "Enter a Webhook signing secret of 32 to 1024 bytes.";
constexpr std::size_t max_remote_id_bytes = 200;

// A secret stored for exactly this endpoint text wins over the general one, even if its length is
// then refused. The reference points into the credentials, which must outlive it.
const std::string& signing_secret(const Target& target, const Credentials& credentials) {
  const auto found = credentials.webhook_secrets.find(target.endpoint);
  return found == credentials.webhook_secrets.end() ? credentials.webhook : found->second;
}

// An ID that is missing, not a string, empty, over 200 bytes or made of other characters counts as
// no ID. Deliver() then believes no status except a rejection.
std::optional<std::string> receipt_remote_id(const json& receipt) {
  const json* value = outcome::member(receipt, "remote_id");
  if (!value || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  const bool valid = !text.empty() && text.size() <= max_remote_id_bytes &&
                     std::all_of(text.begin(), text.end(), [](unsigned char c) {
                       return ascii::alnum(c) || c == '-' || c == '.' || c == ':' || c == '_';
                     });
  if (!valid) return std::nullopt;
  return text;
}

// The number must be an integer: 1.0 and "1" do not pass.
bool version_one(const json* value) {
  return value && value->is_number_integer() &&
         value->get<std::int64_t>() == 1;
}

}  // namespace

// The key depends only on the submission and the endpoint, so a repeated request or a later status
// check carries the same key as the first.
quorvalex_core::Result<std::string, Error> idempotency_key(const Target& target,
                                                           const Submission& snapshot) {
  const auto webhooks = std::count_if(snapshot.targets.begin(), snapshot.targets.end(),
                                      [](const Target& t) { return t.platform == Platform::webhook; });
  // With one webhook target, the ID "a1" gives "a1-webhook". Otherwise a hash of the address is
  // added to tell the targets apart. It is taken over the parsed address, so spellings that parse
  // to the same address share a key.
  if (webhooks == 1) return snapshot.id + "-webhook";
  auto address = endpoint(target.endpoint);
  if (!address) return err(std::move(address).error());
  return snapshot.id + "-webhook-" + crypto::lower_hex(crypto::sha256(address->href()));
}

// The MAC covers the timestamp, a dot and the body, as in "1700.{}", so neither can be changed
// alone without breaking the signature.
std::string signature(std::string_view secret, std::string_view timestamp, std::string_view body) {
  std::string signed_text;
  signed_text.reserve(timestamp.size() + 1 + body.size());
  signed_text.append(timestamp).append(".").append(body);
  return "v1=" + crypto::lower_hex(crypto::hmac_sha256(secret, signed_text));
}

// Publishes when checking is null, and otherwise asks for the state of that earlier delivery.
// Until the request goes out, a problem leaves a new delivery failed, but a check unknown, since
// the earlier request may have succeeded. Once it is sent, only a matching receipt moves the
// status away from unknown.
Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport, const Delivery* checking) {
  Delivery result = outcome::start(target, checking ? Status::unknown : Status::failed, secret_message);
  const Submission& snapshot = job.submission;

  const std::string& secret = signing_secret(target, credentials);
  if (secret.size() < min_secret_bytes || secret.size() > max_secret_bytes) return result;

  auto key = idempotency_key(target, snapshot);
  if (!key) {
    result.message = key.error().message;
    return result;
  }
  // The key travels in a header: a job id from a history written by other
  // means must not be able to add header lines.
  if (!outcome::header_safe(*key)) {
    result.message = "Use a request ID of up to 80 letters, digits or hyphens.";
    return result;
  }

  json payload{{"event", checking ? "publication.status_requested" : "publication.requested"},
               {"idempotency_key", *key},
               {"job_id", snapshot.id},
               {"version", 1}};
  // A status request names the earlier remote ID, or null if there was none, and carries no
  // content that could be published again.
  if (checking) {
    payload["remote_id"] = checking->remote_id ? json(*checking->remote_id) : json(nullptr);
  } else {
    payload["content"] = json{{"html", html(snapshot.markdown)},
                              {"markdown", snapshot.markdown},
                              {"title", snapshot.title}};
  }
  auto body = outcome::compact(payload);
  if (!body) {
    result.message = "Could not prepare Webhook content.";
    return result;
  }
  // The limit applies to the finished body, which holds the article both as HTML and as Markdown,
  // so a text well below the limit can still exceed it.
  if (body->size() > network::max_answer_bytes) {
    result.message = "Prepared Webhook content exceeds 1 MiB. Shorten the article.";
    return result;
  }
  const auto now = outcome::now_seconds();
  if (!now) {
    result.message = "Check the system clock.";
    return result;
  }
  // With a single webhook target the key was made without parsing the address, so this is the
  // first check of it.
  const auto address = endpoint(target.endpoint);
  if (!address) {
    result.message = address.error().message;
    return result;
  }

  Request request;
  request.url = address->href();
  request.timestamp = std::to_string(*now);
  // Must come before the body is moved into the request. The signature has to cover the very bytes
  // that are sent.
  request.signature = signature(secret, request.timestamp, *body);
  request.body = std::move(*body);
  request.idempotency_key = *key;

  // From here on the destination may have acted on the request even if no answer arrives, so
  // failed would claim too much.
  result.status = Status::unknown;
  result.message = not_verified;
  const auto reply = transport.webhook(request);
  // An error status such as 500 does not prove that nothing was published, so the result stays
  // unknown and the body is not looked at.
  if (!reply || reply->status < 200 || reply->status > 299) return result;

  const json& receipt = reply->body;
  const json* key_value = outcome::member(receipt, "idempotency_key");
  // A receipt counts only if it repeats the key of this request, so a general success page or an
  // answer to another job proves nothing.
  if (!version_one(outcome::member(receipt, "version")) || !key_value || !key_value->is_string() ||
      *key_value != *key)
    return result;
  const auto remote_id = receipt_remote_id(receipt);
  // When the earlier ID is known, the answer must repeat it. A receipt without a usable ID fails
  // this test too, even if it reports a rejection.
  if (checking && checking->remote_id && remote_id != checking->remote_id) return result;

  const json* status_value = outcome::member(receipt, "status");
  const std::string status =
      status_value && status_value->is_string() ? status_value->get<std::string>() : "";
  // The one status that needs no remote ID, as a refused request may have created nothing to refer
  // to.
  if (status == "rejected") {
    result.status = Status::failed;
    result.message = "Destination rejected this request without publishing. Check its configuration.";
  } else if (!remote_id) {
    return result;
  } else if (status == "accepted" || status == "processing") {
    result.status = Status::accepted;
    result.message = "Accepted by the destination. Publication is not confirmed. Check status later.";
  } else if (status == "draft_created") {
    result.status = Status::draft_created;
    result.message = "Destination reports a draft was created. Review it on the platform.";
  } else if (status == "published") {
    result.status = Status::published;
    result.message = "Destination reports publication completed.";
  } else {
    return result;
  }
  // Reached only with a recognized status; the early returns leave the receipt's ID out of the
  // result.
  result.remote_id = remote_id;
  return result;
}

// Takes the client by value and uses it up, so each call needs a client of its own. The HTTP
// status is passed on for deliver() to judge.
std::optional<Reply> send_with_client(network::Client client, const Request& request) {
  network::HttpRequest http;
  http.url = request.url;
  http.headers = {{"Content-Type", "application/json"},
                  {"X-Quorvalex-Timestamp", request.timestamp},
                  {"X-Quorvalex-Signature", request.signature},
                  {"Idempotency-Key", request.idempotency_key}};
  http.body = request.body;
  auto sent = std::move(client).send(http);
  if (!sent) return std::nullopt;
  // A body that is not strict JSON, for example one with a repeated key, gives no reply even with
  // status 200, and deliver() leaves the delivery unknown.
  auto value = strict_json::parse_strict(sent->body);
  if (!value) return std::nullopt;
  return Reply{sent->status, std::move(*value)};
}

}  // namespace quorvalex_publisher::webhook
