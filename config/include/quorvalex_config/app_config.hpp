#pragma once
// The application configuration: product, identifier, the one window, the
// page's content security policy, the update settings and the facilities the
// page may use besides the 20 commands. There is no settings file.

#include <array>
#include <string>
#include <string_view>

#include "quorvalex_config/build_options.hpp"

namespace quorvalex_config {

inline constexpr std::string_view kProductName = "Quorvalex";
// CMake's project version, the one source of every other copy.
inline constexpr std::string_view kVersion = build::kVersion;
inline constexpr std::string_view kPackageName = "quorvalex-desktop";
// Names the per-user data folder (web storage, recovery drafts, the
// Publisher's "publisher-v1") and the single-instance bus name. Never change
// it: stored drafts and jobs would be left behind.
inline constexpr std::string_view kApplicationId = "io.quorvalex.Desktop";

// The page is served from this origin. Never change it either: the web
// storage of the page (recovery drafts) is keyed by it.
inline constexpr std::string_view kAssetScheme = "quorvalex";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::string_view kPageOrigin = "quorvalex://localhost";

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};

inline constexpr WindowConfig kMainWindow{
    "main", "index.html", "Quorvalex \u00b7 Vizud Uradazuda", 1240, 820, 960, 640,
};

// The header value, directives in their fixed order joined by "; ".
std::string content_security_policy();

struct UpdateSettings {
  std::string feed;        // https://<maker>/updates/stable.json
  std::string events;      // https://<maker>/api/desktop/events (opt-in statistics)
  std::string public_key;  // minisign public key, Base64 of the two-line key text
  bool signed_version_required = true;
};

UpdateSettings update_settings();

// What the page may call besides the 20 commands: the updater (whether this
// installation can update itself at all, check, download, install), the
// process restart and closing a download's handle. Events need no call: they
// are delivered into the page.
inline constexpr std::array<std::string_view, 6> kFrameworkOperations{
    "updater:availability", "updater:check", "updater:download", "updater:install", "process:restart",
    "resources:close",
};

}  // namespace quorvalex_config
