#pragma once
// The seam through which the engine makes every outgoing HTTP request, and
// its production form over libcurl. A transport failure carries nothing:
// the adapters turn it into an uncertain delivery.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvalex_publisher/enums.hpp"
#include "quorvalex_publisher/network.hpp"

namespace quorvalex_publisher {

namespace webhook {
struct Request;
}

// An answer: the HTTP status and the body read as JSON.
struct Reply {
  std::uint16_t status = 0;
  nlohmann::json body;

  bool operator==(const Reply&) const = default;
};

using Header = std::pair<std::string, std::string>;

struct BasicCredentials {
  std::string username;
  std::string password;
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Article APIs (Ghost, DEV, Hashnode): POST of `body` to `url` over the
  // platform's route with the program's User-Agent, then `headers` in order.
  // A body that is not JSON reads as null.
  virtual std::optional<Reply> api(Platform platform, const std::string& url,
                                   const std::vector<Header>& headers,
                                   const nlohmann::json& body) = 0;

  // The signed webhook POST over the webhook route.
  virtual std::optional<Reply> webhook(const webhook::Request& request) = 0;

  // WordPress and WeChat: POST of `body` to `url`, with HTTP Basic
  // credentials when given. A body that is not JSON is a failure.
  virtual std::optional<Reply> post(const std::string& url,
                                    const std::optional<BasicCredentials>& basic,
                                    const nlohmann::json& body) = 0;
};

// One client per call, built over the request's network settings; nothing
// is kept between calls.
class HttpTransport final : public Transport {
 public:
  // `hooks` is for tests only.
  explicit HttpTransport(const network::Network& network, network::ClientHooks hooks = {})
      : network_(network), hooks_(std::move(hooks)) {}

  std::optional<Reply> api(Platform platform, const std::string& url,
                           const std::vector<Header>& headers,
                           const nlohmann::json& body) override;
  std::optional<Reply> webhook(const webhook::Request& request) override;
  std::optional<Reply> post(const std::string& url, const std::optional<BasicCredentials>& basic,
                            const nlohmann::json& body) override;

 private:
  const network::Network& network_;
  network::ClientHooks hooks_;
};

}  // namespace quorvalex_publisher
