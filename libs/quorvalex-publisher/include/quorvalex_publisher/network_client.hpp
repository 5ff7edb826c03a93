#pragma once
// One configured HTTPS request over libcurl: 10 s to connect, 30 s in all,
// no redirects, TLS verified, no decompression, no User-Agent of its own,
// at most 1,048,576 bytes of answer. Built by network::Network::client.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_publisher::network {

inline constexpr std::size_t max_answer_bytes = 1'048'576;

// Test-only adjustments, given by tests through constructor arguments; never
// read from the environment or from a request.
struct ClientHooks {
  // A certificate file trusted in place of the system roots, for the peer
  // and for an HTTPS proxy.
  std::string ca_file;
  // libcurl connect-to entries ("HOST:PORT:CONNECT-HOST:CONNECT-PORT"), so a
  // platform's fixed API host reaches a local server under its own name.
  std::vector<std::string> connect_to;
  // A whole-request limit below the 30 s one, in milliseconds; 0 keeps 30 s.
  long total_limit_ms = 0;
};

struct HttpRequest {
  enum class Method { head, post };
  Method method = Method::post;
  std::string url;  // absolute https address
  // Sent in this order after the client's own connection headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // POST only
  // HTTP Basic authentication (user name, password).
  std::optional<std::pair<std::string, std::string>> basic;
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;  // empty for HEAD
};

enum class SendFailure {
  refused,    // the request itself is unusable (not https, control characters in a header)
  transfer,   // name resolution, connection, proxy, TLS, time limit
  too_large,  // the answer holds more than max_answer_bytes
};

class Client {
 public:
  struct Handle;
  explicit Client(std::unique_ptr<Handle> handle);
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // Sends the one request this client is for.
  quorvalex_core::Result<HttpResponse, SendFailure> send(const HttpRequest& request) &&;

 private:
  std::unique_ptr<Handle> handle_;
};

}  // namespace quorvalex_publisher::network
