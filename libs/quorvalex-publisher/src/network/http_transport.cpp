/*
 * Carries deliveries over the network, one method for each kind of request. Each call builds a
 * fresh client on the route of its platform, because a client serves one request. api() and post()
 * serialise the JSON body themselves, while webhook() passes on a prepared request. A client that
 * cannot be set up or a body that cannot be serialised gives an empty result, without the reason.
 */
#include "adapters/outcome.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/overseas.hpp"
#include "quorvalex_publisher/strict_json.hpp"
#include "quorvalex_publisher/transport.hpp"
#include "quorvalex_publisher/webhook.hpp"

namespace quorvalex_publisher {

namespace {

constexpr const char* user_agent = "Quorvalex/0.2";

// Drops the error that explains a failed setup; callers only learn that there is no client.
std::optional<network::Client> client_for(const network::Network& network, Platform platform,
                                          const network::ClientHooks& hooks) {
  auto client = network.client(platform, hooks);
  if (!client) return std::nullopt;
  return std::move(client).value();
}

}  // namespace

std::optional<Reply> HttpTransport::api(Platform platform, const std::string& url,
                                        const std::vector<Header>& headers,
                                        const nlohmann::json& body) {
  auto client = client_for(network_, platform, hooks_);
  const auto text = outcome::compact(body);
  if (!client || !text) return std::nullopt;
  network::HttpRequest request;
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", user_agent}};
  // The caller's headers follow the two fixed ones and do not replace them, so a caller should not
  // pass either name again.
  request.headers.insert(request.headers.end(), headers.begin(), headers.end());
  request.body = *text;
  return overseas::read_response(std::move(*client).send(request));
}

std::optional<Reply> HttpTransport::webhook(const webhook::Request& request) {
  auto client = client_for(network_, Platform::webhook, hooks_);
  if (!client) return std::nullopt;
  return webhook::send_with_client(std::move(*client), request);
}

std::optional<Reply> HttpTransport::post(const std::string& url,
                                         const std::optional<BasicCredentials>& basic,
                                         const nlohmann::json& body) {
  const auto address = quorvalex_core::url::parse(url);
  // The host selects the route: the WeChat API host uses WeChat's network settings, and any other
  // address, even one that does not parse, uses those of WordPress.
  const bool wechat = address && address->host && *address->host == wechat_api_host;
  auto client = client_for(network_, wechat ? Platform::wechat : Platform::wordpress, hooks_);
  const auto text = outcome::compact(body);
  if (!client || !text) return std::nullopt;
  network::HttpRequest request;
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = *text;
  if (basic) request.basic = {basic->username, basic->password};
  auto sent = std::move(*client).send(request);
  if (!sent) return std::nullopt;
  // A reply that is not strict JSON is dropped whatever its status, apart from the 401 below.
  auto value = strict_json::parse_strict(sent->body);
  if (value) return Reply{sent->status, std::move(*value)};
  // A refused login needs no body to be judged: a sign-in page in place of
  // JSON still means that nothing was created.
  if (sent->status == 401) return Reply{sent->status, nullptr};
  return std::nullopt;
}

}  // namespace quorvalex_publisher
