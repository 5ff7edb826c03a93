/*
 * Sends one HTTPS request through libcurl over the route chosen in the network settings.
 * Network::client validates the settings and prepares a handle with time limits, secure defaults
 * and proxy; Client::send then adds the URL, headers and body, performs the transfer and collects
 * a bounded answer. Setup problems come back as an Error and sending problems as a SendFailure. A
 * client is spent after one send, so each request needs a new one.
 */
#include "quorvalex_publisher/network_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>

#include "ascii.hpp"
#include "network_errors.hpp"
#include "quorvalex_core/https_defaults.hpp"
#include "quorvalex_core/url.hpp"
#include "quorvalex_publisher/network.hpp"

namespace quorvalex_publisher::network {

struct Client::Handle {
  explicit Handle(CURL* easy) : curl(easy) {}
  ~Handle() {
    // The handle goes first because curl keeps a pointer to the connect_to list and does not copy
    // it.
    curl_easy_cleanup(curl);
    curl_slist_free_all(connect_to);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  CURL* curl;
  curl_slist* connect_to = nullptr;  // test hook; must outlive the transfer
  // Set by the first send, even one that is refused before the transfer.
  bool used = false;
};

// The special members are defined here because unique_ptr needs the complete Handle to delete it.
Client::Client(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

namespace {

constexpr long connect_limit_ms = 10'000;
constexpr long total_limit_ms = 30'000;

// Applies options and remembers whether any of them failed.
class Options {
 public:
  explicit Options(CURL* curl) : curl_(curl) {}
  template <class T>
  Options& set(CURLoption option, T value) {
    // After the first failure the remaining options are skipped, so one ok() at the end covers the
    // whole chain. curl_easy_setopt is variadic and cannot convert its argument, so T must be
    // exactly the type the option expects; that is why callers write 1L or cast.
    ok_ = ok_ && curl_easy_setopt(curl_, option, value) == CURLE_OK;
    return *this;
  }
  Options& require(bool done) {
    ok_ = ok_ && done;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  CURL* curl_;
  bool ok_ = true;
};

void apply_common(Options& options, Client::Handle& handle, const ClientHooks& hooks) {
  // A positive limit in the hooks replaces the 30 second total; zero or less keeps it. The 10
  // second limit for connecting is fixed.
  options.set(CURLOPT_CONNECTTIMEOUT_MS, connect_limit_ms)
      .set(CURLOPT_TIMEOUT_MS, hooks.total_limit_ms > 0 ? hooks.total_limit_ms : total_limit_ms);
  options.require(quorvalex_core::https::apply_secure_defaults(handle.curl, hooks.ca_file));
  for (const auto& entry : hooks.connect_to) {
    curl_slist* grown = curl_slist_append(handle.connect_to, entry.c_str());
    if (grown) handle.connect_to = grown;
  }
  if (handle.connect_to) options.set(CURLOPT_CONNECT_TO, handle.connect_to);
}

// The proxy for every request of the client, with an explicit port and
// without credentials, which go through their own options.
std::optional<std::string> proxy_address(const std::string& text) {
  // Rebuilds the address from its parts, which drops any path. An address without a host, or
  // without a port and known default, gives no result.
  const auto address = quorvalex_core::url::parse(text);
  if (!address || !address->host) return std::nullopt;
  const auto port = address->port_or_known_default();
  if (!port) return std::nullopt;
  return address->scheme + "://" + *address->host + ":" + std::to_string(*port);
}

bool apply_custom_proxy(CURL* curl, const Network& network) {
  const auto address = proxy_address(network.proxy);
  if (!address) return false;
  // Separate from the caller's Options, so a failure here is reported as a proxy setup error and
  // not a general one.
  Options options(curl);
  options.set(CURLOPT_PROXY, address->c_str());
  // One non-empty field is enough, which matches validate() letting an HTTP proxy have a username
  // alone. curl copies these strings, so they need not outlive the call.
  if (!network.username.empty() || !network.password.empty()) {
    options.set(CURLOPT_PROXYUSERNAME, network.username.c_str())
        .set(CURLOPT_PROXYPASSWORD, network.password.c_str())
        .set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC))
        .set(CURLOPT_SOCKS5_AUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
  }
  // An empty list, so that NO_PROXY cannot route around the named proxy.
  options.set(CURLOPT_NOPROXY, "");
  return options.ok();
}

bool is_token_char(unsigned char c) {
  return ascii::alnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Keeps a header on one line. A carriage return or line feed in a value could start another
// header, so control characters other than tab are refused; a name must be made of token
// characters, so one with a space fails.
bool usable_header(const std::pair<std::string, std::string>& header) {
  const auto& [name, value] = header;
  return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char) &&
         std::none_of(value.begin(), value.end(),
                      [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

// Header names are compared without regard to ASCII case, so "content-type" matches
// "Content-Type".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii::lower(x) == ascii::lower(y);
         });
}

struct Answer {
  std::string body;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto& answer = *static_cast<Answer*>(target);
  const std::size_t bytes = size * count;
  // Tested before appending, so the body never grows past the limit; an answer of exactly
  // max_answer_bytes still fits. The flag lets send() tell this stop from a network failure.
  if (answer.body.size() + bytes > max_answer_bytes) {
    answer.too_large = true;
    return 0;  // stops the transfer
  }
  answer.body.append(data, bytes);
  return bytes;
}

struct HeaderList {
  ~HeaderList() { curl_slist_free_all(list); }
  // curl_slist_append returns null on failure and leaves the old list intact, so the pointer is
  // replaced only on success and the destructor still frees what was added.
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown) list = grown;
    return grown != nullptr;
  }
  curl_slist* list = nullptr;
};

}  // namespace

quorvalex_core::Result<Client, Error> Network::client(Platform platform,
                                                      const ClientHooks& hooks) const {
  // Repeated here because a Network can also be filled in without passing through
  // network_settings.
  if (auto valid = validate(); !valid) return quorvalex_core::err(std::move(valid).error());
  CURL* curl = curl_easy_init();
  if (!curl) return quorvalex_core::err(network_error(messages::client_setup));
  // Owns the curl handle from here on, so the early returns below release it.
  auto handle = std::make_unique<Client::Handle>(curl);

  Options options(curl);
  apply_common(options, *handle, hooks);
  switch (route(platform)) {
    case Route::direct:
      // An empty proxy disables every proxy, the environment's included.
      options.set(CURLOPT_PROXY, "");
      break;
    case Route::custom:
      if (!apply_custom_proxy(curl, *this))
        return quorvalex_core::err(network_error(messages::proxy_setup));
      break;
    // No proxy option is set, which leaves curl to follow the proxy variables of the environment.
    case Route::system:
      break;
  }
  if (!options.ok()) return quorvalex_core::err(network_error(messages::client_setup));
  return Client(std::move(handle));
}

// Callable only on an rvalue, to show that the client is used up. A second send, or one on a
// moved-from client, is a programming error and throws; every other failure is returned.
quorvalex_core::Result<HttpResponse, SendFailure> Client::send(const HttpRequest& request) && {
  if (!handle_ || handle_->used) throw std::logic_error("an HTTP client serves one request");
  handle_->used = true;
  CURL* curl = handle_->curl;

  const auto address = quorvalex_core::url::parse(request.url);
  // Only https is accepted. SendFailure::refused means that the request was turned down before the
  // transfer began, so nothing has been sent.
  if (!address || address->scheme != "https" ||
      !std::all_of(request.headers.begin(), request.headers.end(), usable_header))
    return quorvalex_core::err(SendFailure::refused);

  // Only the caller's headers: curl's default Accept and Expect are removed,
  // and so is its form content type when the caller gives none.
  HeaderList headers;
  bool ok = headers.add("Accept:") && headers.add("Expect:");
  const bool has_type =
      std::any_of(request.headers.begin(), request.headers.end(),
                  [](const auto& h) { return same_name(h.first, "Content-Type"); });
  if (request.method == HttpRequest::Method::post && !has_type)
    ok = ok && headers.add("Content-Type:");
  // curl reads "Name:" with no value as an order to remove the header, and "Name;" as a header
  // with an empty value. An empty value for X-Test is therefore written "X-Test;".
  for (const auto& [name, value] : request.headers)
    ok = ok && headers.add(value.empty() ? name + ";" : name + ": " + value);
  if (!ok) return quorvalex_core::err(SendFailure::refused);

  Answer answer;
  const std::string href = address->href();
  Options options(curl);
  options.set(CURLOPT_URL, href.c_str())
      .set(CURLOPT_HTTPHEADER, headers.list)
      .set(CURLOPT_WRITEFUNCTION, collect)
      .set(CURLOPT_WRITEDATA, &answer);
  if (request.method == HttpRequest::Method::head) {
    options.set(CURLOPT_NOBODY, 1L);
  } else {
    // The explicit size lets the body contain zero bytes. curl does not copy the data, so
    // request.body must stay unchanged until the transfer ends.
    options.set(CURLOPT_POST, 1L)
        .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()))
        .set(CURLOPT_POSTFIELDS, request.body.data());
  }
  if (request.basic) {
    options.set(CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_BASIC))
        .set(CURLOPT_USERNAME, request.basic->first.c_str())
        .set(CURLOPT_PASSWORD, request.basic->second.c_str());
  }
  if (!options.ok()) return quorvalex_core::err(SendFailure::refused);

  const CURLcode sent = curl_easy_perform(curl);
  // The list is freed when this function returns, while the curl handle lives on in the client, so
  // the pointer is detached first.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  // Comes before the general test because stopping an oversized answer also makes curl report an
  // error. A transfer failure does not prove that the server received nothing.
  if (answer.too_large) return quorvalex_core::err(SendFailure::too_large);
  if (sent != CURLE_OK) return quorvalex_core::err(SendFailure::transfer);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Rejects a missing status, reported as 0, and keeps the value within 16 bits. An error status
  // such as 404 is still a successful send, and the caller judges it.
  if (status < 100 || status > 999) return quorvalex_core::err(SendFailure::transfer);
  return HttpResponse{static_cast<std::uint16_t>(status), std::move(answer.body)};
}

}  // namespace quorvalex_publisher::network
