/*
 * Provides the local network peers that tests talk to: an HTTPS server, an HTTPS CONNECT proxy, a
 * SOCKS5 proxy, and two external proxy programs run as child processes. The TLS peers present a
 * certificate signed by a throwaway test CA. The in-process peers share one accept loop, which
 * hands connections to a handler one at a time on its own thread. The handler records what it saw
 * under a mutex, so the test can read it from another thread, and then answers or relays bytes.
 */
#include "network_peers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher::testing {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Goes through the shell with paths unquoted, which works because the folder names made by TempDir
// contain no spaces.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) fail("failed: " + command);
}

// Port 0 asks the kernel to choose one.
sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The caller owns the returned descriptor; on failure it is already closed and the result is -1.
int connect_loopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A connection, plain or TLS.
class Stream {
 public:
  explicit Stream(int fd) : fd_(fd) {}
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  // Ends the TLS session but leaves the descriptor open, since Server closes it after the handler
  // returns. The stream must therefore be gone by then.
  ~Stream() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  int fd() const { return fd_; }
  // Bytes that OpenSSL has already decrypted are invisible to poll(), so a loop that waits on the
  // socket has to ask here first.
  bool pending() const { return ssl_ && SSL_pending(ssl_) > 0; }
  long read(char* data, std::size_t size) {
    return ssl_ ? SSL_read(ssl_, data, static_cast<int>(size)) : ::read(fd_, data, size);
  }
  // Repeats until everything is written, since one call may take just part of the data.
  bool write(std::string_view data) {
    while (!data.empty()) {
      const long written = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                                : ::write(fd_, data.data(), data.size());
      if (written <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }
  // Reads up to and including the blank line that ends a request head.
  std::string read_head() {
    // Reads one byte at a time so that nothing after the blank line is consumed; the body stays in
    // the stream for the caller. A head that ends early, or reaches 65536 bytes, is returned as it
    // stands.
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      if (read(&c, 1) != 1) break;
      head += c;
    }
    return head;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

struct SslContext {
  explicit SslContext(const TestCa& ca) : ctx(SSL_CTX_new(TLS_server_method())) {
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, ca.cert_file().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, ca.key_file().c_str(), SSL_FILETYPE_PEM) != 1)
      fail("TLS context");
  }
  ~SslContext() { SSL_CTX_free(ctx); }
  // A TLS stream over an accepted connection, or none when the handshake fails.
  std::unique_ptr<Stream> accept(int fd) const {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // Freeing the session does not close the descriptor, so the accept loop can still do that.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return nullptr;
    }
    return std::make_unique<Stream>(fd, ssl);
  }
  SSL_CTX* ctx;
};

// Names are lowercased for lookup. A repeated header keeps its last value in the map, while
// header_names lists each occurrence in the order sent.
SeenRequest parse_head(const std::string& head) {
  SeenRequest seen;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream first(line);
  first >> seen.method >> seen.target;
  // getline removes the newline but leaves the carriage return, so the blank line that ends the
  // head reads as "\r".
  while (std::getline(lines, line) && line != "\r") {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == '\r') value.pop_back();
    seen.header_names.push_back(name);
    seen.headers[name] = value;
  }
  return seen;
}

// Copies bytes both ways until either side closes.
void relay(Stream& client, int upstream) {
  char buffer[16384];
  while (true) {
    pollfd fds[2] = {{client.fd(), POLLIN, 0}, {upstream, POLLIN, 0}};
    // With decrypted bytes waiting, poll could block although there is data to pass on. Otherwise
    // 5 seconds of silence on both sides end the relay.
    if (!client.pending() && poll(fds, 2, 5000) <= 0) return;
    // A hang-up is handled as readable, so the read returns 0 and the relay stops.
    if (client.pending() || (fds[0].revents & (POLLIN | POLLHUP))) {
      const long got = client.read(buffer, sizeof buffer);
      if (got <= 0 || write(upstream, buffer, static_cast<std::size_t>(got)) != got) return;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const long got = read(upstream, buffer, sizeof buffer);
      if (got <= 0 || !client.write(std::string_view(buffer, static_cast<std::size_t>(got))))
        return;
    }
  }
}

// A read may deliver fewer bytes than asked for, so this goes on until the size is reached, and
// returns false if the peer closes first. A size of 0 succeeds without reading.
bool read_exact(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const long got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

TempDir::TempDir() {
  // Must be a writable array: mkdtemp puts the chosen name in place of the X characters.
  char pattern[] = "/tmp/quorvalex-network-XXXXXX";
  if (!mkdtemp(pattern)) fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed cleanup from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TestCa::TestCa() {
  const std::string dir = dir_.path().string();
  // The platform API hosts are listed beside localhost, so connections redirected from them to the
  // local peer still pass the client's host name check.
  std::ofstream(dir + "/server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:"
                                     << wechat_api_host << ",DNS:" << devto_api_host
                                     << ",DNS:" << hashnode_api_host << "\n"
                                        "basicConstraints=CA:FALSE\n"
                                        "extendedKeyUsage=serverAuth\n";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The order matters: first the self-signed CA, then a key and request for the server, then the
  // CA's signature on that request. The extension file written above adds the host names in the
  // last step.
  run("openssl req -x509" + ec + " -keyout " + dir + "/ca.key -out " + dir +
      "/ca.pem -days 2 -subj /CN=Quorvalex-Test-CA");
  run("openssl req" + ec + " -keyout " + dir + "/server.key -out " + dir +
      "/server.csr -subj /CN=localhost");
  run("openssl x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir +
      "/ca.key -CAcreateserial -days 2 -out " + dir + "/server.pem -extfile " + dir +
      "/server.ext");
}

// Lets the kernel pick a port and reads the number back. The socket is closed before returning so
// that the program started next can bind to it.
std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    fail("free port");
  close(fd);
  return ntohs(address.sin_port);
}

Server::Server(std::function<void(int)> serve) : serve_(std::move(serve)) {
  // A client that went away (or was killed) must not end the test with its
  // write to the closed connection.
  signal(SIGPIPE, SIG_IGN);
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    fail("listen");
  port_ = ntohs(address.sin_port);
  // Started last, once the listener and port are set.
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd ready{listener_, POLLIN, 0};
      // Wakes at least every 50 ms when idle, so that a request to stop is noticed.
      if (poll(&ready, 1, 50) <= 0) continue;
      // Close-on-exec keeps a Daemon started meanwhile from inheriting the connection and holding
      // it open.
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Runs on the accept thread, so the next client waits until this handler returns.
      serve_(fd);
      close(fd);
    }
  });
}

Server::~Server() {
  stopping_ = true;
  // The thread must have ended before the listener is closed, because it still polls it. A handler
  // that is busy delays this.
  thread_.join();
  close(listener_);
}

HttpsOrigin::HttpsOrigin(const TestCa& ca, int status, std::string extra_headers, std::string body)
    : HttpsOrigin(ca, [answer = PeerAnswer{PeerAnswer::Kind::respond, status, std::move(body),
                                           std::move(extra_headers)}](const SeenRequest&) {
        return answer;
      }) {}

// Server starts its thread while it is being constructed, so serve may run at once. The members it
// uses have to be declared before server_.
HttpsOrigin::HttpsOrigin(const TestCa& ca, Responder responder)
    : ca_(ca), responder_(std::move(responder)), server_([this](int fd) { serve(fd); }) {}

void HttpsOrigin::serve(int fd) {
  const SslContext tls(ca_);
  const auto stream = tls.accept(fd);
  // A client that rejects the certificate leaves no entry in requests().
  if (!stream) return;
  SeenRequest seen = parse_head(stream->read_head());
  if (const auto length = seen.headers.find("content-length"); length != seen.headers.end()) {
    seen.body.assign(std::stoul(length->second), '\0');
    std::size_t got = 0;
    while (got < seen.body.size()) {
      const long n = stream->read(seen.body.data() + got, seen.body.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Cut to what arrived, so a body that broke off is recorded at its true length.
    seen.body.resize(got);
  }
  {
    // Recorded before the answer is chosen, so a test can see the request even when the answer is
    // withheld.
    std::lock_guard lock(mutex_);
    requests_.push_back(seen);
  }
  const PeerAnswer answer = responder_(seen);
  if (answer.kind == PeerAnswer::Kind::cut) return;
  if (answer.kind == PeerAnswer::Kind::hang) {
    // Until the client closes its end (it gave up, or its process ended).
    char byte;
    // Gives up after 1200 waits of 100 ms, about two minutes, so that a forgotten client cannot
    // block the server thread for good.
    for (int waited = 0; waited < 1200; ++waited) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0 && stream->read(&byte, 1) <= 0) break;
    }
    return;
  }
  // Extra headers must each end with their own line break, because the one added after them forms
  // the blank line.
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                     "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                     "\r\nConnection: close\r\n" + answer.extra_headers + "\r\n";
  // A HEAD answer still states the body's length but carries no body.
  if (seen.method != "HEAD") head += answer.body;
  stream->write(head);
}

std::vector<SeenRequest> HttpsOrigin::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

PlatformPeer::PlatformPeer(const TestCa& ca)
    : ca_(ca), origin_(ca, [this](const SeenRequest&) {
        // Returns a copy on each request, so one answer serves repeated requests until the test
        // sets another.
        std::lock_guard lock(mutex_);
        return next_;
      }) {}

void PlatformPeer::answer(PeerAnswer answer) {
  std::lock_guard lock(mutex_);
  next_ = std::move(answer);
}

void PlatformPeer::answer(int status, const std::string& body) {
  answer(PeerAnswer{PeerAnswer::Kind::respond, status, body,
                    "Content-Type: application/json\r\n"});
}

std::string PlatformPeer::site(const std::string& path) const {
  return "https://localhost:" + std::to_string(port()) + path;
}

network::ClientHooks PlatformPeer::hooks() const {
  network::ClientHooks hooks;
  hooks.ca_file = ca_.ca_file();
  // An entry names the host and port to match, then the address and port to connect to: a call to
  // a platform host on 443 reaches this peer, while the client still uses the original name.
  for (std::string_view host : {wechat_api_host, devto_api_host, hashnode_api_host})
    hooks.connect_to.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(port()));
  return hooks;
}

HttpsConnectProxy::HttpsConnectProxy(const TestCa& ca)
    : ca_(ca), server_([this](int fd) { serve(fd); }) {}

void HttpsConnectProxy::serve(int fd) {
  // This TLS session covers just the hop from the client to the proxy. TLS with the origin passes
  // through the relay as opaque bytes.
  const SslContext tls(ca_);
  const auto stream = tls.accept(fd);
  if (!stream) return;
  const SeenRequest seen = parse_head(stream->read_head());
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(seen);
  }
  const auto colon = seen.target.rfind(':');
  const std::string host = seen.target.substr(0, colon);
  // Tunnels go to loopback names alone; anything else is refused, so a test cannot reach the
  // outside network through here.
  if (seen.method != "CONNECT" || colon == std::string::npos ||
      (host != "localhost" && host != "127.0.0.1")) {
    stream->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const int upstream =
      connect_loopback(static_cast<std::uint16_t>(std::stoi(seen.target.substr(colon + 1))));
  if (upstream < 0) {
    stream->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  if (stream->write("HTTP/1.1 200 Connection established\r\n\r\n")) relay(*stream, upstream);
  close(upstream);
}

std::vector<SeenRequest> HttpsConnectProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Socks5Stub::Socks5Stub() : server_([this](int fd) { serve(fd); }) {}

// Speaks the part of SOCKS5 that a connection without login needs: greeting, connect request,
// reply, then relay. Unexpected input ends the connection without a reply.
void Socks5Stub::serve(int fd) {
  unsigned char greeting[2];
  if (!read_exact(fd, greeting, 2) || greeting[0] != 5) return;
  std::vector<unsigned char> methods(greeting[1]);
  if (!read_exact(fd, methods.data(), methods.size())) return;
  const unsigned char no_authentication[] = {5, 0};
  if (write(fd, no_authentication, 2) != 2) return;

  unsigned char request[4];
  if (!read_exact(fd, request, 4) || request[1] != 1) return;
  // By the standard, 1 is an IPv4 address, 3 a host name and 4 an IPv6 address.
  const int type = request[3];
  std::string address;
  if (type == 1 || type == 4) {
    unsigned char raw[16];
    char text[INET6_ADDRSTRLEN];
    if (!read_exact(fd, raw, type == 1 ? 4 : 16)) return;
    inet_ntop(type == 1 ? AF_INET : AF_INET6, raw, text, sizeof text);
    address = text;
  } else if (type == 3) {
    unsigned char length;
    if (!read_exact(fd, &length, 1)) return;
    address.resize(length);
    if (!read_exact(fd, address.data(), length)) return;
  } else {
    return;
  }
  unsigned char port[2];
  if (!read_exact(fd, port, 2)) return;
  {
    // The type is kept with the address because it shows whether the client resolved the name
    // itself or left that to the proxy.
    std::lock_guard lock(mutex_);
    requests_.emplace_back(type, address);
  }
  // Connects to loopback whatever address was asked for; just the port is used. It arrives high
  // byte first: 0x1F and 0x90 give 8080.
  const int upstream = connect_loopback(static_cast<std::uint16_t>(port[0] << 8 | port[1]));
  const unsigned char reply[] = {
      5, static_cast<unsigned char>(upstream < 0 ? 5 : 0), 0, 1, 0, 0, 0, 0, 0, 0};
  if (write(fd, reply, sizeof reply) == sizeof reply && upstream >= 0) {
    Stream client(fd);
    relay(client, upstream);
  }
  if (upstream >= 0) close(upstream);
}

std::vector<std::pair<int, std::string>> Socks5Stub::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Daemon::Daemon(std::vector<std::string> argv, std::uint16_t port) {
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // The pointers refer to the strings in argv, and execvp needs a null pointer to end the list.
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(args[0], args.data());
    // Reached just when execvp fails; the parent then sees the child gone and reports it.
    _exit(127);
  }
  // Ready once the port answers and the child is still there: a child that
  // could not bind has exited, whoever else answers on the port.
  bool reaped = false;
  const auto alive = [&] {
    // The result is remembered because a child can be reaped once; after that its pid may belong
    // to another process.
    reaped = reaped || waitpid(pid_, nullptr, WNOHANG) == pid_;
    return !reaped;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && alive()) {
    const int fd = connect_loopback(port);
    if (fd >= 0) {
      close(fd);
      // Gives a child that failed to bind time to exit before it is checked again.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (alive()) return;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A constructor that throws gets no destructor call, so a child that is still running has to be
  // ended here.
  if (!reaped) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  fail("peer did not start: " + argv[0]);
}

Daemon::~Daemon() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

// Returns the port it wrote, so the initializer that stores the port also creates the file the
// daemon needs.
std::uint16_t write_tinyproxy_config(const TempDir& dir, const std::string& user,
                                     const std::string& password) {
  const std::uint16_t port = free_port();
  std::ofstream(dir.path() / "tinyproxy.conf")
      << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\n"
      << "LogFile \"" << (dir.path() / "tinyproxy.log").string() << "\"\nLogLevel Connect\n"
      << "BasicAuth " << user << " " << password << "\n";
  return port;
}

}  // namespace

// The order of the members matters: the folder first, then the configuration written into it, then
// the daemon that reads it.
Tinyproxy::Tinyproxy(const std::string& user, const std::string& password)
    : port_(write_tinyproxy_config(dir_, user, password)),
      daemon_({"tinyproxy", "-d", "-c", (dir_.path() / "tinyproxy.conf").string()}, port_) {}

std::string Tinyproxy::log() const {
  std::ifstream file(dir_.path() / "tinyproxy.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Microsocks::Microsocks(const std::string& user, const std::string& password)
    : port_(free_port()),
      daemon_({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", user, "-P",
               password},
              port_) {}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate the pointer from getenv. An unset variable leaves
  // previous_ empty.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  setenv(name_.c_str(), value.c_str(), 1);
}

// A variable that was not set before is removed rather than left empty, since programs can tell
// the two apart.
ScopedEnv::~ScopedEnv() {
  if (previous_)
    setenv(name_.c_str(), previous_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace quorvalex_publisher::testing
