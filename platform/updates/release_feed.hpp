#pragma once
// The release feed: one JSON document at "/updates/stable.json" of the
// maker's web service.
//
//   {"version": "0.6.0", "notes": "What is new…",
//    "appimage": {"url": "https://<same origin>/…AppImage", "signature": "<minisign signature text>"},
//    "deb": {"url": "https://<same origin>/…deb", "signature": "…"}}
//
// "notes" may be absent; each install kind's entry may be absent. A package
// address must be HTTPS on the feed's own origin.

#include <optional>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "updates/release_version.hpp"

namespace quorvalex_platform::updates {

struct ReleasePackage {
  std::string url;
  std::string signature;
};

struct Release {
  ReleaseVersion version;
  std::string notes;
  std::optional<ReleasePackage> package;  // for the install kind asked for
};

// `kind` is "appimage" or "deb".
quorvalex_core::Result<Release, std::string> read_release_feed(std::string_view json, const std::string& feed_url,
                                                               std::string_view kind);

}  // namespace quorvalex_platform::updates
