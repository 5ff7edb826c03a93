/*
 * Turns one JSON request into one JSON result or an Error. read_request parses the text, dispatch
 * picks a handler by the string in "op", and encode_reply writes the result back as text. Handlers
 * convert untyped fields to typed values before using them, and those that run or poll a delivery
 * build an HttpTransport for that single call from the request's own settings. Jobs are left to
 * the Store; nothing is kept here between calls, so credentials have to come with each request
 * that needs them.
 */
#include "quorvalex_publisher/dispatch.hpp"

#include <array>
#include <optional>

#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/html.hpp"
#include "quorvalex_publisher/network.hpp"
#include "quorvalex_publisher/strict_json.hpp"
#include "quorvalex_publisher/transport.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;
using quorvalex_core::err;

constexpr int capabilities_version = 6;

Error invalid(const char* message) { return Error{"invalid", message}; }

// The pointer aims into the request, so it is valid only while the request lives and stays
// unchanged.
const json* member(const json& request, const char* key) {
  const auto found = request.find(key);
  return found == request.end() ? nullptr : &*found;
}

// A missing member and one of the wrong type both read as empty text, so callers cannot tell them
// apart.
std::string text_or_empty(const json& request, const char* key) {
  const json* value = member(request, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::uint64_t> index_of(const json* value) {
  std::uint64_t index = 0;
  if (!value || !strict_json::read(*value, index)) return std::nullopt;
  return index;
}

// Absent credentials are a valid case and give a default value, but a member that cannot be read
// is an error rather than being treated as absent.
quorvalex_core::Result<Credentials, Error> credentials_of(const json& request) {
  const json* value = member(request, "credentials");
  if (!value) return Credentials{};
  auto credentials = strict_json::read_as<Credentials>(*value);
  if (!credentials) return err(invalid("Invalid session credentials."));
  return std::move(*credentials);
}

// Only the JSON boolean true confirms; "true", 1 or a missing member count as no.
bool confirmed(const json& request) {
  const json* value = member(request, "confirmed");
  return value && value->is_boolean() && value->get<bool>();
}

json capabilities() {
  json adapters = json::array();
  json platforms = json::array();
  // The index doubles as the enumerator value, so platform_names must follow the order of Platform
  // for names and adapters to line up.
  for (std::size_t i = 0; i < platform_names.size(); ++i) {
    adapters.push_back(adapter(static_cast<Platform>(i)));
    platforms.push_back(platform_names[i]);
  }
  return json{{"adapters", std::move(adapters)},
              {"max_jobs", max_jobs},
              {"max_markdown_bytes", max_markdown_bytes},
              {"max_targets", max_targets},
              {"modes", {"simulation", "draft", "publish", "assisted", "webhook"}},
              {"platforms", std::move(platforms)},
              {"version", capabilities_version}};
}

quorvalex_core::Result<json, Error> prepare(const json& request) {
  std::string markdown = text_or_empty(request, "markdown");
  // size() counts bytes, so text outside ASCII reaches the limit with fewer characters.
  if (markdown.size() > max_markdown_bytes)
    return err(Error{"limit", "Content exceeds 256 KiB."});
  // Braced initialisers are evaluated left to right, so html reads the text before it is moved
  // out.
  return json{{"html", html(markdown)}, {"markdown", std::move(markdown)}};
}

quorvalex_core::Result<json, Error> submit(const Store& store, const json& request) {
  const json* value = member(request, "submission");
  auto submission = value ? strict_json::read_as<Submission>(*value) : std::nullopt;
  if (!submission) return err(invalid("Invalid publishing snapshot."));
  auto job = store.submit(*submission);
  if (!job) return err(std::move(job).error());
  return json(*job);
}

quorvalex_core::Result<json, Error> run_next(const Store& store, const json& request,
                                             const std::string& id,
                                             const network::ClientHooks& hooks) {
  auto credentials = credentials_of(request);
  if (!credentials) return err(std::move(credentials).error());
  const bool sure = confirmed(request);
  auto network = network_settings(request);
  if (!network) return err(std::move(network).error());
  // The transport lives in this call and is lent to run_with by reference. It is built after the
  // credentials and settings have been read, so a request with malformed ones never reaches the
  // store.
  HttpTransport transport(*network, hooks);
  auto job = store.run_with(id, *credentials, sure, transport);
  if (!job) return err(std::move(job).error());
  return json(*job);
}

quorvalex_core::Result<json, Error> poll(const Store& store, const json& request,
                                         const std::string& id, const network::ClientHooks& hooks) {
  auto credentials = credentials_of(request);
  if (!credentials) return err(std::move(credentials).error());
  // Unlike the actions in dispatch, poll has no default delivery: a missing index is an error.
  const auto index = index_of(member(request, "index"));
  if (!index) return err(invalid("Choose a delivery."));
  auto network = network_settings(request);
  if (!network) return err(std::move(network).error());
  HttpTransport transport(*network, hooks);
  auto job = store.poll_with(id, *index, *credentials, confirmed(request), transport);
  if (!job) return err(std::move(job).error());
  return json(*job);
}

quorvalex_core::Result<json, Error> network_check(const json& request,
                                                  const network::ClientHooks& hooks) {
  auto network = network_settings(request);
  if (!network) return err(std::move(network).error());
  const json* value = member(request, "target");
  auto target = value ? strict_json::read_as<Target>(*value) : std::nullopt;
  if (!target) return err(invalid("Choose a platform to check."));
  auto result = network::check(*network, *target, hooks);
  if (!result) return err(std::move(result).error());
  return json(*result);
}

}  // namespace

// Text that cannot be parsed becomes a binary value, which no JSON text can produce; dispatch sees
// that it is not an object and answers "Choose an operation."
json read_request(std::string_view text) {
  auto request = strict_json::parse_marking_duplicates(text);
  return request ? std::move(*request) : json::binary({});
}

quorvalex_core::Result<json, Error> dispatch(const Store& store, const json& request,
                                             const network::ClientHooks& hooks) {
  const json* op = request.is_object() ? member(request, "op") : nullptr;
  if (!op || !op->is_string()) return err(invalid("Choose an operation."));
  const std::string id = text_or_empty(request, "id");
  const std::string& name = op->get_ref<const std::string&>();

  if (name == "capabilities") return capabilities();
  if (name == "list") {
    auto jobs = store.list();
    if (!jobs) return err(std::move(jobs).error());
    return json(*jobs);
  }
  if (name == "cancel" || name == "archive" || name == "retry" || name == "reviewed") {
    // Absent means the first delivery; a value that names none is not it.
    const json* index = member(request, "index");
    return store.action(id, name, index ? index_of(index) : std::optional<std::uint64_t>(0));
  }
  if (name == "prepare") return prepare(request);
  if (name == "submit") return submit(store, request);
  if (name == "run_next") return run_next(store, request, id, hooks);
  if (name == "poll") return poll(store, request, id, hooks);
  if (name == "network_check") return network_check(request, hooks);
  return err(invalid("Unknown publishing operation."));
}

quorvalex_core::Result<std::string, Error> encode_reply(const json& reply) {
  // dump throws on a string that is not valid UTF-8; turned into an Error here, it does not escape
  // to the caller.
  try {
    return reply.dump();
  } catch (const json::exception&) {
    return err(invalid("Could not encode publishing result."));
  }
}

}  // namespace quorvalex_publisher
