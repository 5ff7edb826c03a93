#include "quorvalex_core/url.hpp"

#include <arpa/inet.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace quorvalex_core::url {
namespace {

// Schemes whose addresses browsers treat as hierarchical with a domain host.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The byte sets that a browser percent-encodes in each part; control bytes
// and non-ASCII bytes are always encoded, "%" never is.
enum class Part { opaque_path, fragment, query, special_query, path, userinfo };

bool needs_encoding(unsigned char c, Part part) {
  if (c < 0x20 || c > 0x7e) return true;
  if (part == Part::opaque_path) return false;
  if (c == ' ' || c == '"' || c == '<' || c == '>') return true;
  if (part == Part::fragment) return c == '`';
  if (c == '#') return true;
  if (part == Part::query) return false;
  if (part == Part::special_query) return c == '\'';
  if (c == '?' || c == '`' || c == '{' || c == '}') return true;
  if (part == Part::path) return false;
  return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
         c == ']' || c == '^' || c == '|';
}

std::string encode(std::string_view text, Part part) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (needs_encoding(c, part)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string optional_text(const char* text) { return text ? text : ""; }

// Browsers drop surrounding spaces and controls and every tab or line break;
// for http-like schemes a backslash before the query is a slash and any run
// of slashes after the scheme introduces the authority.
std::string prepare(std::string_view text) {
  auto is_edge = [](unsigned char c) { return c <= 0x20; };
  while (!text.empty() && is_edge(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_edge(text.back())) text.remove_suffix(1);
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out),
               [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

  const char* scheme = g_uri_peek_scheme(out.c_str());  // interned, lower case
  if (!scheme || !is_special(scheme)) return out;
  std::string rest = out.substr(std::string_view(scheme).size() + 1);
  const auto query_start = std::min(rest.find_first_of("?#"), rest.size());
  std::replace(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(query_start), '\\', '/');
  rest.erase(0, std::min(rest.find_first_not_of('/'), rest.size()));
  return std::string(scheme) + "://" + rest;
}

bool forbidden_host_byte(unsigned char c, bool domain) {
  if (c <= 0x20 || c == '#' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
      c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|')
    return true;
  return domain && (c == '%' || c >= 0x7f);
}

std::string ipv6_text(const in6_addr& address) {
  std::array<unsigned, 8> pieces{};
  for (int i = 0; i < 8; ++i)
    pieces[i] = (address.s6_addr[2 * i] << 8) | address.s6_addr[2 * i + 1];
  // The first longest run of two or more zero pieces becomes "::".
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_length) best = i, best_length = j - i;
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    char piece[8];
    g_snprintf(piece, sizeof piece, "%x", pieces[i]);
    out += piece;
    if (i < 7) out += ':';
  }
  return out + "]";
}

// Browsers read a host whose last label is a number as an IPv4 address in
// any of the classic forms (hex, octal, fewer than four parts).
bool ends_in_number(std::string_view host) {
  if (host.ends_with('.') && host.size() > 1) host.remove_suffix(1);
  const auto dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  auto digit = [](char c) { return g_ascii_isdigit(c); };
  auto hex_digit = [](char c) { return g_ascii_isxdigit(c); };
  if (std::all_of(last.begin(), last.end(), digit)) return true;
  return (last.starts_with("0x") || last.starts_with("0X")) &&
         std::all_of(last.begin() + 2, last.end(), hex_digit);
}

std::optional<std::string> normalise_host(const std::string& raw, bool special) {
  if (raw.find(':') != std::string::npos) {
    in6_addr address{};
    if (inet_pton(AF_INET6, raw.c_str(), &address) != 1) return std::nullopt;
    return ipv6_text(address);
  }
  if (!special) {
    if (std::any_of(raw.begin(), raw.end(),
                    [](unsigned char c) { return forbidden_host_byte(c, false); }))
      return std::nullopt;
    return encode(raw, Part::opaque_path);
  }
  std::string host = raw;
  if (!g_str_is_ascii(host.c_str())) {
    std::unique_ptr<char, decltype(&g_free)> ascii(g_hostname_to_ascii(host.c_str()), g_free);
    if (!ascii) return std::nullopt;
    host = ascii.get();
  }
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  if (host.empty() || std::any_of(host.begin(), host.end(),
                                  [](unsigned char c) { return forbidden_host_byte(c, true); }))
    return std::nullopt;
  if (!ends_in_number(host)) return host;
  std::string numeric = host;
  if (numeric.ends_with('.')) numeric.pop_back();
  in_addr address{};
  if (inet_aton(numeric.c_str(), &address) == 0) return std::nullopt;
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text);
}

// GLib normalises percent escapes ("%7e" becomes "~"), which browsers never
// do. For http-like addresses GLib has validated the text and found its host
// and port; the other parts are then taken from the text as written, split
// at the places RFC 3986 gives (authority up to "/", "?" or "#"; query from
// the first "?"; fragment from the first "#"; user information up to the
// last "@").
struct Written {
  std::string_view username, password, path;
  std::optional<std::string_view> query, fragment;
};

Written written_parts(std::string_view prepared) {
  Written parts;
  std::string_view rest = prepared.substr(prepared.find("://") + 3);
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  const auto slash = std::min(rest.find('/'), rest.size());
  parts.path = rest.substr(slash);
  const std::string_view authority = rest.substr(0, slash);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto colon = std::min(userinfo.find(':'), userinfo.size());
    parts.username = userinfo.substr(0, colon);
    parts.password = userinfo.substr(std::min(colon + 1, userinfo.size()));
  }
  return parts;
}

bool is_dot(std::string_view segment) {
  return segment == "." || g_ascii_strcasecmp(std::string(segment).c_str(), "%2e") == 0;
}

bool is_double_dot(std::string_view segment) {
  const std::string lower = [&] {
    std::string text(segment);
    for (char& c : text) c = g_ascii_tolower(c);
    return text;
  }();
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Resolves "." and ".." segments (also when written as "%2e") the way
// browsers do; the result starts with "/".
std::string resolve_dots(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.starts_with('/')) path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    path.remove_prefix(slash + 1);
  }
  std::string out;
  for (const auto segment : segments) out += "/" + std::string(segment);
  return out.empty() ? "/" : out;
}

}  // namespace

std::optional<Url> parse(std::string_view text) {
  const std::string prepared = prepare(text);
  // GLib reads a C string: a NUL inside would hide the rest of the text.
  if (prepared.find('\0') != std::string::npos) return std::nullopt;
  GError* error = nullptr;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
      g_uri_parse(prepared.c_str(),
                  static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD |
                                         G_URI_FLAGS_PARSE_RELAXED),
                  &error),
      g_uri_unref);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }

  Url url;
  url.scheme = optional_text(g_uri_get_scheme(uri.get()));
  const bool special = is_special(url.scheme);
  if (const char* host = g_uri_get_host(uri.get())) {
    url.host = normalise_host(host, special);
    if (!url.host) return std::nullopt;
  }
  if (special && !url.host) return std::nullopt;
  if (url.host) {
    const int port = g_uri_get_port(uri.get());
    if (port > 65535) return std::nullopt;
    if (port >= 0 && default_port(url.scheme) != port) url.port = static_cast<std::uint16_t>(port);
  }

  if (special) {
    // GLib ends a host at ";" in relaxed mode and moves the rest into the
    // path; such hosts are refused rather than read differently from a
    // browser.
    const std::string glib_path = optional_text(g_uri_get_path(uri.get()));
    if (!glib_path.empty() && !glib_path.starts_with('/')) return std::nullopt;
    const Written parts = written_parts(prepared);
    url.username = encode(parts.username, Part::userinfo);
    url.password = encode(parts.password, Part::userinfo);
    url.path = encode(resolve_dots(parts.path), Part::path);
    if (parts.query) url.query = encode(*parts.query, Part::special_query);
    if (parts.fragment) url.fragment = encode(*parts.fragment, Part::fragment);
    return url;
  }
  if (url.host) {
    url.username = encode(optional_text(g_uri_get_user(uri.get())), Part::userinfo);
    url.password = encode(optional_text(g_uri_get_password(uri.get())), Part::userinfo);
  }
  url.path =
      encode(optional_text(g_uri_get_path(uri.get())), url.host ? Part::path : Part::opaque_path);
  if (const char* query = g_uri_get_query(uri.get())) url.query = encode(query, Part::query);
  if (const char* fragment = g_uri_get_fragment(uri.get()))
    url.fragment = encode(fragment, Part::fragment);
  return url;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<std::uint16_t> Url::port_or_known_default() const {
  if (port) return port;
  if (auto known = default_port(scheme)) return known;
  if (scheme == "socks5" || scheme == "socks5h") return 1080;
  return std::nullopt;
}

}  // namespace quorvalex_core::url
