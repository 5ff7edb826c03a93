#pragma once
// Real peers on 127.0.0.1 for the routing tests, started and stopped by the
// tests themselves: an HTTPS origin and an HTTPS proxy signed by a CA made
// at test time, a SOCKS5 stub, and tinyproxy and microsocks as children.
// Nothing here connects anywhere but 127.0.0.1.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorvalex_publisher/network_client.hpp"

namespace quorvalex_publisher::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A CA and a certificate signed by it for "localhost", 127.0.0.1 and the
// platforms' fixed API hosts (which tests reach on 127.0.0.1 through the
// client's connect-to hook).
class TestCa {
 public:
  TestCa();
  std::string ca_file() const { return (dir_.path() / "ca.pem").string(); }
  std::string cert_file() const { return (dir_.path() / "server.pem").string(); }
  std::string key_file() const { return (dir_.path() / "server.key").string(); }

 private:
  TempDir dir_;
};

std::uint16_t free_port();

struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::vector<std::string> header_names;        // in the order sent, lower case
  std::string body;
};

// What an origin does with one request.
struct PeerAnswer {
  enum class Kind {
    respond,  // status, headers and body
    cut,      // closes the connection without answering
    hang,     // answers nothing until the client gives up
  };
  Kind kind = Kind::respond;
  int status = 200;
  std::string body;
  std::string extra_headers;  // whole lines, each ending in CR LF
};

inline PeerAnswer respond(int status, std::string body) {
  return PeerAnswer{PeerAnswer::Kind::respond, status, std::move(body), ""};
}
inline PeerAnswer cut_connection() { return PeerAnswer{PeerAnswer::Kind::cut, 0, "", ""}; }
inline PeerAnswer no_answer() { return PeerAnswer{PeerAnswer::Kind::hang, 0, "", ""}; }

using Responder = std::function<PeerAnswer(const SeenRequest&)>;

// Accepts connections on 127.0.0.1 and serves each with `serve` on the
// accepting thread.
class Server {
 public:
  explicit Server(std::function<void(int fd)> serve);
  ~Server();
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::function<void(int)> serve_;
  std::thread thread_;
};

// An HTTPS server that records every request and answers it with one fixed
// answer or with what `responder` says.
class HttpsOrigin {
 public:
  HttpsOrigin(const TestCa& ca, int status, std::string extra_headers = "", std::string body = "");
  HttpsOrigin(const TestCa& ca, Responder responder);
  std::uint16_t port() const { return server_.port(); }
  std::vector<SeenRequest> requests() const;

 private:
  void serve(int fd);
  const TestCa& ca_;
  Responder responder_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  Server server_;
};

// A platform's API on an HttpsOrigin: every request gets the answer set
// last. Fixed API hosts reach it through hooks().
class PlatformPeer {
 public:
  explicit PlatformPeer(const TestCa& ca);
  void answer(PeerAnswer answer);
  void answer(int status, const std::string& body);
  std::uint16_t port() const { return origin_.port(); }
  // "https://localhost:PORT" and `path`.
  std::string site(const std::string& path = "") const;
  std::vector<SeenRequest> requests() const { return origin_.requests(); }
  // The test CA, and the three fixed API hosts connected to this peer.
  network::ClientHooks hooks() const;

 private:
  const TestCa& ca_;
  mutable std::mutex mutex_;
  PeerAnswer next_;
  HttpsOrigin origin_;
};

// A proxy spoken to over TLS that tunnels CONNECT to 127.0.0.1.
class HttpsConnectProxy {
 public:
  explicit HttpsConnectProxy(const TestCa& ca);
  std::uint16_t port() const { return server_.port(); }
  std::vector<SeenRequest> requests() const;

 private:
  void serve(int fd);
  const TestCa& ca_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  Server server_;
};

// A SOCKS5 server without authentication that records the address type the
// client asked for (1 IPv4, 3 name, 4 IPv6) and always connects to 127.0.0.1.
class Socks5Stub {
 public:
  Socks5Stub();
  std::uint16_t port() const { return server_.port(); }
  std::vector<std::pair<int, std::string>> requests() const;

 private:
  void serve(int fd);
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::string>> requests_;
  Server server_;
};

// A child process that listens on `port`; stopped and reaped on destruction.
class Daemon {
 public:
  Daemon(std::vector<std::string> argv, std::uint16_t port);
  ~Daemon();

 private:
  pid_t pid_ = -1;
};

// tinyproxy with Basic authentication, logging every request.
class Tinyproxy {
 public:
  Tinyproxy(const std::string& user, const std::string& password);
  std::uint16_t port() const { return port_; }
  std::string log() const;

 private:
  TempDir dir_;
  std::uint16_t port_;
  Daemon daemon_;
};

// microsocks with user name and password authentication.
class Microsocks {
 public:
  Microsocks(const std::string& user, const std::string& password);
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
  Daemon daemon_;
};

// Sets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace quorvalex_publisher::testing
