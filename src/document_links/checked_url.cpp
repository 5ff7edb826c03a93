#include "document_links/checked_url.hpp"

#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "quorvalex_core/url.hpp"

namespace quorvalex_desktop::document_links {

namespace {

using quorvalex_core::err;

constexpr const char* kInvalid = "This document link is invalid.";
constexpr const char* kNotWeb = "Only HTTP and HTTPS document links can be opened.";

struct GFreeDeleter {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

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

// The authority as the link spells it. Browsers repair much that a link
// handed to another program should not need (bad escapes, a missing or an
// extra slash before the host, a backslash ending the host), so the written
// link must already be a well-formed absolute URI naming its host.
struct WrittenAuthority {
  std::string host;
  bool has_user_information = false;
};

std::optional<WrittenAuthority> written_authority(const std::string& link) {
  constexpr auto flags = static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_PATH |
                                                G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT);
  char *scheme = nullptr, *user = nullptr, *password = nullptr, *host = nullptr;
  const bool split = g_uri_split_with_user(link.c_str(), flags, &scheme, &user, &password, nullptr, &host, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
  const GText owned[] = {GText(scheme), GText(user), GText(password), GText(host)};
  if (!split || !scheme) return std::nullopt;
  return WrittenAuthority{.host = host ? host : "", .has_user_information = (user && *user) || password};
}

}  // namespace

quorvalex_core::Result<std::string, std::string> checked_url(std::string_view text) {
  if (text.size() > kLinkLimit || has_control_character(text)) return err(std::string(kInvalid));
  const auto written = written_authority(std::string(text));
  const auto url = quorvalex_core::url::parse(text);
  if (!written || !url) return err(std::string(kInvalid));
  if ((url->scheme != "http" && url->scheme != "https") || written->host.empty() || written->has_user_information ||
      !url->username.empty() || !url->password.empty()) {
    return err(std::string(kNotWeb));
  }
  // A browser ends the host at a backslash and would open another one.
  if (written->host.find('\\') != std::string::npos) return err(std::string(kInvalid));
  return url->href();
}

}  // namespace quorvalex_desktop::document_links
