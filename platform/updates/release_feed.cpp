/*
 * Turns the feed's JSON text into a Release, checking each field's presence and type before
 * reading it. The version is required, the notes are optional, and the package entry is looked up
 * by install kind. The signature text is only measured and copied here, not verified.
 */
#include "updates/release_feed.hpp"

#include <nlohmann/json.hpp>

#include "quorvalex_core/url.hpp"
#include "updates/signed_release.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

constexpr std::string_view kBadFeed = "The release feed is not a valid release description.";
constexpr std::string_view kOtherOrigin = "The release feed names a package outside the update server.";

// Ports are compared with the scheme's default filled in, so an HTTPS address without a port
// matches one that spells out 443.
bool same_origin(const quorvalex_core::url::Url& a, const quorvalex_core::url::Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port_or_known_default() == b.port_or_known_default();
}

}  // namespace

quorvalex_core::Result<Release, std::string> read_release_feed(std::string_view json, const std::string& feed_url,
                                                               std::string_view kind) {
  // With exceptions off, a syntax error gives a discarded value, which is_object() refuses below.
  const auto feed = nlohmann::json::parse(json, nullptr, false);
  if (!feed.is_object() || !feed.contains("version") || !feed["version"].is_string()) return err(std::string(kBadFeed));
  const auto version = parse_release_version(feed["version"].get<std::string>());
  if (!version) return err(std::string(kBadFeed));
  Release release{*version, "", std::nullopt};
  if (feed.contains("notes")) {
    if (!feed["notes"].is_string()) return err(std::string(kBadFeed));
    release.notes = feed["notes"].get<std::string>();
  }
  const std::string key(kind);
  // No entry for this kind is still a success: the caller gets the version and notes with
  // `package` unset.
  if (!feed.contains(key)) return release;
  const auto& entry = feed[key];
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string() || !entry.contains("signature") ||
      !entry["signature"].is_string() || entry["signature"].get_ref<const std::string&>().size() > kMaxSignatureBytes)
    return err(std::string(kBadFeed));
  const auto origin = quorvalex_core::url::parse(feed_url);
  const auto address = quorvalex_core::url::parse(entry["url"].get<std::string>());
  if (!address || !origin || address->scheme != "https" || !same_origin(*address, *origin))
    return err(std::string(kOtherOrigin));
  release.package = ReleasePackage{address->href(), entry["signature"].get<std::string>()};
  return release;
}

}  // namespace quorvalex_platform::updates
