// WordPress drafts over the REST API and WeChat Official Account drafts;
// every other platform is handed on or answered with a hint.

#include "adapters/outcome.hpp"
#include "ascii.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/html.hpp"
#include "quorvalex_publisher/overseas.hpp"
#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;

constexpr std::size_t max_wordpress_password_bytes = 1024;
constexpr std::size_t max_wechat_token_bytes = 2048;

constexpr const char* uncertain =
    "The platform returned an uncertain result. Check for an existing draft.";
constexpr const char* rejected =
    "The platform rejected this draft. Check account permissions, credentials and required media.";

// application/x-www-form-urlencoded: space as "+", everything outside
// A-Z a-z 0-9 * - . _ percent-encoded.
std::string form_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Reading as unsigned char keeps the table index below 16 for bytes from 0x80 up; each byte of a
  // UTF-8 character is escaped separately, so "é" becomes "%C3%A9".
  for (unsigned char c : text) {
    if (ascii::alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0x0f];
    }
  }
  return out;
}

// True for a non-zero integer that fits a signed 64-bit value, negatives included. A missing
// member, a string, a fraction or an unsigned value above INT64_MAX gives false, which judge
// treats as uncertain and not as a rejection.
bool fits_int64_nonzero(const json* value) {
  if (!value || !value->is_number_integer()) return false;
  if (value->is_number_unsigned())
    return value->get<std::uint64_t>() != 0 &&
           value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
  return value->get<std::int64_t>() != 0;
}

// The reply rules shared by WordPress and WeChat.
void judge(Delivery& result, const std::optional<Reply>& reply, std::optional<std::string> id,
           std::optional<std::string> link) {
  // Without a reply the request may still have reached the platform, so the delivery becomes
  // unknown; calling it failed could invite a second draft.
  if (!reply) {
    result.status = Status::unknown;
    result.message = outcome::not_verified;
    return;
  }
  const bool success = reply->status >= 200 && reply->status <= 299;
  // A 2xx status counts as a created draft only together with an id. The link is optional, and
  // errcode is not consulted once an id was found.
  if (success && id) {
    result.status = Status::draft_created;
    result.message = outcome::draft_created;
    result.remote_id = std::move(id);
    result.link = std::move(link);
  } else if (reply->status >= 500) {
    // A server error can come after the draft was stored, so 5xx is tested before the general
    // refusal below.
    result.status = Status::unknown;
    result.message = uncertain;
  } else if (!success) {
    // The status is left alone here and in the next branch: it stays what the caller started the
    // delivery with, which deliver() sets to failed.
    result.message = rejected;
  } else if (fits_int64_nonzero(outcome::member(reply->body, "errcode"))) {
    result.message = rejected;
  } else {
    result.status = Status::unknown;
    result.message = uncertain;
  }
}

// Checks the credentials and then the site before sending anything, so each early return keeps the
// starting status and only adds a message. Once the request has gone out, judge() alone settles
// the result.
Delivery wordpress(Delivery result, const Job& job, const Credentials& credentials,
                   Transport& transport) {
  const std::string& password = credentials.wordpress;
  // The limit counts bytes and is inclusive: a password of exactly 1024 bytes passes.
  if (password.empty() || password.size() > max_wordpress_password_bytes ||
      result.target.username.empty()) {
    result.message = "Enter the WordPress username and application password.";
    return result;
  }
  const auto posts = wordpress_url(result.target.endpoint);
  if (!posts) {
    result.message = posts.error().message;
    return result;
  }
  const json body{{"content", html(job.submission.markdown)},
                  {"status", "draft"},
                  {"title", job.submission.title}};
  const auto reply = transport.post(posts->href(),
                                    BasicCredentials{result.target.username, password}, body);
  std::optional<std::string> id, link;
  if (reply) {
    id = outcome::decimal_id(outcome::member(reply->body, "id"), 0);
    const json* found = outcome::member(reply->body, "link");
    // A link that is not an https string is dropped without affecting the outcome; the draft still
    // counts as created when the id was read.
    if (found && found->is_string() && found->get_ref<const std::string&>().starts_with("https://"))
      link = found->get<std::string>();
  }
  judge(result, reply, std::move(id), std::move(link));
  return result;
}

// Follows the same order as wordpress(): local checks first, then one request, then judge(). The
// id comes from "media_id" and must be a string.
Delivery wechat(Delivery result, const Job& job, const Credentials& credentials,
                Transport& transport) {
  const std::string& token = credentials.wechat;
  if (token.empty() || token.size() > max_wechat_token_bytes) {
    result.message = "Enter a current WeChat access token.";
    return result;
  }
  const std::string address = wechat_draft_url(token);
  // An empty string is how wechat_draft_url() reports an address that could not be parsed.
  if (address.empty()) {
    result.message = "WeChat endpoint is unavailable.";
    return result;
  }
  const json article{{"content", html(job.submission.markdown)},
                     {"need_open_comment", 0},
                     {"only_fans_can_comment", 0},
                     {"thumb_media_id", result.target.thumbnail},
                     {"title", job.submission.title}};
  // The endpoint takes a list, so the single article is wrapped in an array. No Basic credentials
  // are passed because the token already travels in the address.
  const auto reply = transport.post(address, std::nullopt, json{{"articles", json::array({article})}});
  std::optional<std::string> id;
  if (reply) {
    const json* found = outcome::member(reply->body, "media_id");
    if (found && found->is_string()) id = found->get<std::string>();
  }
  judge(result, reply, std::move(id), std::nullopt);
  return result;
}

}  // namespace

// Form-encoding keeps the token inside its own query parameter: "a+b&c" is sent as "a%2Bb%26c",
// where a raw "&" would start another parameter.
std::string wechat_draft_url(std::string_view access_token) {
  const auto address =
      quorvalex_core::url::parse("https://" + std::string(wechat_api_host) +
                                 "/cgi-bin/draft/add?access_token=" + form_encode(access_token));
  return address ? address->href() : std::string();
}

// Picks the adapter by platform and passes its delivery back. WordPress and WeChat start out as
// failed, so their adapters change the status only when there is evidence for another one. The
// platforms answered with a hint never touch the transport.
Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport) {
  switch (target.platform) {
    case Platform::ghost:
    case Platform::devto:
    case Platform::hashnode:
      return overseas::deliver(target, job, credentials, transport);
    case Platform::wordpress:
      // The mode is not consulted: WordPress and WeChat always get a draft.
      return wordpress(outcome::start(target, Status::failed), job, credentials, transport);
    case Platform::wechat:
      return wechat(outcome::start(target, Status::failed), job, credentials, transport);
    case Platform::linkedin:
      return outcome::start(target, Status::failed, "Use assisted publishing for LinkedIn.");
    case Platform::medium:
      return outcome::start(target, Status::failed, "Use assisted publishing for Medium.");
    case Platform::x:
    case Platform::facebook:
    case Platform::instagram:
    case Platform::youtube:
      return outcome::start(target, Status::failed, "Use assisted publishing for this platform.");
    // Both leave the switch for the general hint below; this function does not send webhooks
    // itself.
    case Platform::zhihu:
    case Platform::webhook:
      break;
  }
  return outcome::start(target, Status::failed, "Use the supported destination mode.");
}

}  // namespace quorvalex_publisher
