#include "document_links/checked_url.hpp"

#include <glib.h>

#include <memory>

namespace quorvalex_desktop::document_links {

namespace {

using quorvalex_core::err;

constexpr const char* kInvalid = "This document link is invalid.";
constexpr const char* kNotWeb = "Only HTTP and HTTPS document links can be opened.";

// Characters left as they are in each part, besides letters, digits and
// "-._~": what browsers leave unencoded in an http(s) URL; "%" keeps the
// escapes that the parser has already checked.
constexpr const char* kPathKeeps = "!$%&'()*+,/:;=@[\\]^|";
constexpr const char* kQueryKeeps = "!$%&()*+,/:;=?@[\\]^`{|}";
constexpr const char* kFragmentKeeps = "!#$%&'()*+,/:;=?@[\\]^{|}";
// Never part of a host name.
constexpr std::string_view kForbiddenInHost = " #%/:<>?@[\\]^|";

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using Uri = std::unique_ptr<GUri, UriDeleter>;

// Below U+0020, U+007F, or U+0080 to U+009F (C2 80 to C2 9F in UTF-8).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

bool valid_host(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return g_hostname_is_ip_address(std::string(host).c_str());
  return host.find_first_of(kForbiddenInHost) == std::string_view::npos;
}

GText escaped(const char* part, const char* keeps) {
  if (!part) return nullptr;
  return GText(g_uri_escape_string(part, keeps, FALSE));
}

}  // namespace

quorvalex_core::Result<std::string, std::string> checked_url(std::string_view text) {
  if (text.size() > kLinkLimit || has_control_character(text)) return err(std::string(kInvalid));
  constexpr auto flags = static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_PATH |
                                                G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT |
                                                G_URI_FLAGS_SCHEME_NORMALIZE);
  const std::string input(text);
  Uri uri(g_uri_parse(input.c_str(), flags, nullptr));
  if (!uri) return err(std::string(kInvalid));

  const std::string scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  const char* user = g_uri_get_user(uri.get());
  if ((scheme != "http" && scheme != "https") || !host || !*host || (user && *user) ||
      g_uri_get_password(uri.get())) {
    return err(std::string(kNotWeb));
  }
  if (!valid_host(host)) return err(std::string(kInvalid));

  GText lower_host(g_ascii_strdown(host, -1));
  GText path = escaped(g_uri_get_path(uri.get()), kPathKeeps);
  GText query = escaped(g_uri_get_query(uri.get()), kQueryKeeps);
  GText fragment = escaped(g_uri_get_fragment(uri.get()), kFragmentKeeps);
  // Rebuilt without user information, so an empty "@" does not survive.
  Uri normal(g_uri_build(flags, scheme.c_str(), nullptr, lower_host.get(), g_uri_get_port(uri.get()), path.get(),
                         query.get(), fragment.get()));
  GText serialised(g_uri_to_string(normal.get()));
  return std::string(serialised.get());
}

}  // namespace quorvalex_desktop::document_links
