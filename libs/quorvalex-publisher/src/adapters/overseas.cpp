// Ghost, DEV and Hashnode: one article API request per delivery, judged by
// what the platform reports back.

#include "quorvalex_publisher/overseas.hpp"

#include <algorithm>

#include "adapters/crypto.hpp"
#include "adapters/outcome.hpp"
#include "ascii.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/html.hpp"
#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher::overseas {
namespace {

using nlohmann::json;
using quorvalex_core::err;

constexpr std::size_t max_devto_key_bytes = 1024;
constexpr std::size_t max_hashnode_token_bytes = 2048;
// Lifetime written into a Ghost token: one issued at 1000 expires at 1300.
constexpr std::uint64_t ghost_token_seconds = 300;

constexpr const char* rejected =
    "The platform rejected the request. Check credentials, permissions and content.";

// True for empty text, so callers check the length as well.
bool is_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return ascii::hex_digit(c); });
}

bool hashnode_id(const json* value) {
  return value && value->is_string() && value->get_ref<const std::string&>().size() == 24 &&
         is_hex(value->get_ref<const std::string&>());
}

bool ghost_id(const json* value) {
  if (!value || !value->is_string()) return false;
  const auto& text = value->get_ref<const std::string&>();
  return !text.empty() && text.size() <= 200 &&
         std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return ascii::alnum(c) || c == '-'; });
}

// An address that passes the webhook endpoint rules, copied as it is.
std::optional<std::string> plain_link(const json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  if (!webhook::endpoint(value->get_ref<const std::string&>())) return std::nullopt;
  return value->get<std::string>();
}

// One request ready to send, built by a prepare_ function before deliver runs the checks shared by
// the three platforms.
struct Prepared {
  std::string url;
  std::vector<Header> headers;
  json body;
};

// `none` means the answer did not show a state that deliver can match, so it never counts as
// success.
enum class State { none, draft, published };

// What a success answer reports.
struct Report {
  // Absent when the answer's id is missing or malformed, and deliver then confirms nothing. For
  // Ghost and DEV a missing link alone does not prevent success.
  std::optional<std::string> remote_id;
  State state = State::none;
  std::optional<std::string> link;
};

Report read_ghost(const json& answer) {
  Report report;
  const json* posts = outcome::member(answer, "posts");
  // Just the first post is read, since prepare_ghost sends one; an empty array must be caught here
  // because front() on it is undefined.
  if (!posts || !posts->is_array() || posts->empty()) return report;
  const json& post = posts->front();
  if (const json* id = outcome::member(post, "id"); ghost_id(id)) report.remote_id = id->get<std::string>();
  if (const json* status = outcome::member(post, "status"); status && status->is_string()) {
    if (*status == "draft") report.state = State::draft;
    if (*status == "published") report.state = State::published;
  }
  report.link = plain_link(outcome::member(post, "url"));
  return report;
}

Report read_devto(const json& answer) {
  Report report;
  // DEV ids are read as JSON numbers: 42 becomes "42", while 0, a negative number or a string
  // gives no id.
  report.remote_id = outcome::decimal_id(outcome::member(answer, "id"), 1);
  // Null means draft and a non-empty string means published; a missing or empty published_at
  // proves neither and leaves State::none.
  if (const json* published = outcome::member(answer, "published_at")) {
    if (published->is_null()) report.state = State::draft;
    if (published->is_string() && !published->get_ref<const std::string&>().empty())
      report.state = State::published;
  }
  report.link = plain_link(outcome::member(answer, "url"));
  return report;
}

Report read_hashnode(const json& answer, bool publish) {
  Report report;
  // GraphQL can report a failure inside a 200 answer, so an `errors` member other than an empty
  // array, even null, discards the answer.
  if (const json* errors = outcome::member(answer, "errors");
      errors && !(errors->is_array() && errors->empty()))
    return report;
  const json* data = outcome::member(answer, "data");
  const json* payload = data ? outcome::member(*data, publish ? "publishPost" : "createDraft") : nullptr;
  const json* object = payload ? outcome::member(*payload, publish ? "post" : "draft") : nullptr;
  if (!object) return report;
  if (const json* id = outcome::member(*object, "id"); hashnode_id(id))
    report.remote_id = id->get<std::string>();
  report.link = plain_link(outcome::member(*object, "url"));
  // A returned draft object is enough for State::draft, but a post counts as published only with a
  // usable link.
  if (!publish) {
    report.state = State::draft;
  } else if (report.link) {
    report.state = State::published;
  }
  return report;
}

// Unlike the other two platforms, Ghost gets the article as rendered HTML rather than Markdown,
// together with a token signed on the spot.
quorvalex_core::Result<Prepared, std::string> prepare_ghost(const Target& target, const Job& job,
                                                            const Credentials& credentials,
                                                            bool publish) {
  // The clock is needed because iat and exp go into the token; without a time nothing is signed or
  // sent.
  const auto now = outcome::now_seconds();
  if (!now) return err(std::string("Check the system clock."));
  auto address = ghost_url(target.endpoint);
  if (!address) return err(std::move(address).error().message);
  auto token = ghost_token(credentials.ghost, *now);
  if (!token) return err(std::move(token).error().message);
  json post{{"html", html(job.submission.markdown)},
            {"status", publish ? "published" : "draft"},
            {"title", job.submission.title}};
  return Prepared{address->href(),
                  {{"Authorization", "Ghost " + *token}, {"Accept-Version", "v5.0"}},
                  json{{"posts", json::array({std::move(post)})}}};
}

quorvalex_core::Result<Prepared, std::string> prepare_devto(const Job& job,
                                                            const Credentials& credentials,
                                                            bool publish) {
  const std::string& key = credentials.devto;
  if (key.empty() || key.size() > max_devto_key_bytes)
    return err(std::string("Enter a DEV Community API key."));
  const auto address = quorvalex_core::url::parse("https://" + std::string(devto_api_host) + "/api/articles");
  if (!address) return err(std::string("DEV endpoint is unavailable."));
  json article{{"body_markdown", job.submission.markdown},
               {"published", publish},
               {"title", job.submission.title}};
  return Prepared{address->href(),
                  {{"api-key", key}, {"Accept", "application/vnd.forem.api-v1+json"}},
                  json{{"article", std::move(article)}}};
}

quorvalex_core::Result<Prepared, std::string> prepare_hashnode(const Target& target, const Job& job,
                                                               const Credentials& credentials,
                                                               bool publish) {
  const std::string& token = credentials.hashnode;
  if (token.empty() || token.size() > max_hashnode_token_bytes)
    return err(std::string("Enter a Hashnode personal access token."));
  // The mutation follows the same flag that read_hashnode later uses to find the payload, so both
  // choices have to stay in step.
  const char* mutation = publish ? hashnode_publish_mutation : hashnode_draft_mutation;
  const auto address = quorvalex_core::url::parse("https://" + std::string(hashnode_api_host) + "/");
  if (!address) return err(std::string("Hashnode endpoint is unavailable."));
  json input{{"contentMarkdown", job.submission.markdown},
             {"publicationId", target.username},
             {"title", job.submission.title}};
  // The title and text go in GraphQL variables, so quotes or braces in an article cannot change
  // the mutation.
  return Prepared{address->href(),
                  {{"Authorization", token}},
                  json{{"query", mutation}, {"variables", {{"input", std::move(input)}}}}};
}

// Statuses taken as a definite refusal. Others outside 2xx, such as 409 or 500, leave the delivery
// unverified because the article may exist.
bool rejected_status(std::uint16_t status) {
  static constexpr std::uint16_t statuses[] = {400, 401, 403, 404, 405, 413, 415, 422, 429};
  return std::find(std::begin(statuses), std::end(statuses), status) != std::end(statuses);
}

}  // namespace

quorvalex_core::Result<void, Error> validate_target(const Target& target) {
  // Success for another mode or platform only means that there was nothing to check here.
  if (target.mode != Mode::draft && target.mode != Mode::publish) return {};
  switch (target.platform) {
    case Platform::ghost:
      if (auto site = ghost_url(target.endpoint); !site) return err(std::move(site).error());
      return {};
    case Platform::devto:
      if (!target.endpoint.empty())
        return err(Error{"invalid", "DEV Community uses its official API endpoint."});
      return {};
    case Platform::hashnode:
      if (target.username.size() != 24 || !is_hex(target.username))
        return err(Error{"invalid", "Enter a 24-character Hashnode publication ID."});
      if (!target.endpoint.empty())
        return err(Error{"invalid", "Hashnode uses its official API endpoint."});
      return {};
    default:
      return {};
  }
}

// Builds an HS256 JSON Web Token: base64url header, dot, base64url payload, dot, base64url HMAC
// over the first two parts. The caller supplies the time, so the same key and time give the same
// token.
quorvalex_core::Result<std::string, Error> ghost_token(std::string_view admin_key,
                                                       std::uint64_t issued_at) {
  const auto colon = admin_key.find(':');
  if (colon == std::string_view::npos)
    return err(Error{"credentials", "Enter a Ghost Admin API key (id:secret)."});
  const std::string_view id = admin_key.substr(0, colon);
  const std::string_view secret = admin_key.substr(colon + 1);
  // A colon passes this test at any position, so a second one inside a 64-character secret gets
  // this far and is stopped by the is_hex check below.
  const bool shaped = std::all_of(admin_key.begin(), admin_key.end(), [](unsigned char c) {
    return ascii::hex_digit(c) || c == ':';
  });
  if (id.size() != 24 || secret.size() != 64 || !shaped)
    return err(Error{"credentials", "Enter a valid Ghost Admin API key (id:secret)."});
  if (!is_hex(secret)) return err(Error{"credentials", "Invalid Ghost signing key."});
  // Each pair of hex digits becomes one byte, so 64 digits give the 32-byte key: "0a" becomes 10
  // and "ff" 255. stoi would throw on a pair such as "zz", which the checks above exclude.
  std::string key(32, '\0');
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<char>(std::stoi(std::string(secret.substr(2 * i, 2)), nullptr, 16));

  const std::string header =
      crypto::base64url(json{{"alg", "HS256"}, {"kid", id}, {"typ", "JWT"}}.dump());
  const std::string payload = crypto::base64url(
      json{{"aud", "/admin/"}, {"exp", issued_at + ghost_token_seconds}, {"iat", issued_at}}.dump());
  const std::string signed_part = header + "." + payload;
  const auto mac = crypto::hmac_sha256(key, signed_part);
  return signed_part + "." +
         crypto::base64url(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

std::optional<Reply> read_response(
    quorvalex_core::Result<network::HttpResponse, network::SendFailure> sent) {
  if (!sent) return std::nullopt;
  // A body that does not parse becomes JSON null but keeps its status: in deliver, a 401 with an
  // HTML page still counts as a refusal, while a 200 with one yields an empty report and stays
  // unverified.
  auto value = strict_json::parse_strict(sent->body);
  return Reply{sent->status, value ? std::move(*value) : json(nullptr)};
}

// Runs in two phases. Until the request goes out, a problem ends as failed with a message;
// afterwards the result is unknown unless the answer proves a refusal or the wanted outcome.
Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport) {
  Delivery result = outcome::start(target, Status::failed);
  const bool publish = target.mode == Mode::publish;

  // Starts as an error, so a platform without a case below keeps this message.
  quorvalex_core::Result<Prepared, std::string> prepared = err(std::string("Choose a supported article API."));
  switch (target.platform) {
    case Platform::ghost:
      prepared = prepare_ghost(target, job, credentials, publish);
      break;
    case Platform::devto:
      prepared = prepare_devto(job, credentials, publish);
      break;
    case Platform::hashnode:
      prepared = prepare_hashnode(target, job, credentials, publish);
      break;
    default:
      break;
  }
  if (!prepared) {
    result.message = std::move(prepared).error();
    return result;
  }
  const auto text = outcome::compact(prepared->body);
  if (!text) {
    result.message = "Could not prepare article.";
    return result;
  }
  // Size is measured after JSON escaping, so a line break counts as two bytes and Ghost's figure
  // includes the HTML tags.
  if (text->size() > network::max_answer_bytes) {
    result.message = "Prepared content exceeds 1 MiB. Shorten the article.";
    return result;
  }
  // This must run before sending: a key pasted with a trailing line break could otherwise end its
  // header early.
  if (!std::all_of(prepared->headers.begin(), prepared->headers.end(),
                   [](const Header& header) { return outcome::header_safe(header.second); })) {
    result.message = "Enter a valid API key.";
    return result;
  }

  // From here the platform may have acted even if no answer returns, so the status changes before
  // the call. Leaving it failed could prompt a retry that makes a second article.
  result.status = Status::unknown;
  result.message = outcome::not_verified;
  const auto reply = transport.api(target.platform, prepared->url, prepared->headers, prepared->body);
  if (!reply) return result;
  if (rejected_status(reply->status)) {
    result.status = Status::failed;
    result.message = rejected;
    return result;
  }
  if (reply->status < 200 || reply->status > 299) return result;

  Report report;
  if (target.platform == Platform::ghost) report = read_ghost(reply->body);
  if (target.platform == Platform::devto) report = read_devto(reply->body);
  if (target.platform == Platform::hashnode) report = read_hashnode(reply->body, publish);
  // The reported state has to match the request: when publishing was asked and Ghost answers
  // "draft", the delivery stays unknown and carries no remote id.
  const State wanted = publish ? State::published : State::draft;
  if (!report.remote_id || report.state != wanted) return result;

  result.status = publish ? Status::published : Status::draft_created;
  result.message = publish ? "Platform reports publication completed." : outcome::draft_created;
  result.remote_id = std::move(report.remote_id);
  result.link = std::move(report.link);
  return result;
}

}  // namespace quorvalex_publisher::overseas
