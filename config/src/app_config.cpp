/*
 * Derives the page's security policy and the update addresses from one build-time origin, so the
 * only remote origin in connect-src is also the one that serves the update feed.
 */
#include "quorvalex_config/app_config.hpp"

#include "quorvalex_config/build_options.hpp"

namespace quorvalex_config {

std::string content_security_policy() {
  const std::string maker = build::kUpdateOrigin;
  // The size must match the entries: a missing one would be an empty string and leave a stray "; "
  // at the end.
  const std::array<std::string, 10> directives{
      "default-src 'self'",
      "script-src 'self' 'wasm-unsafe-eval'",
      "worker-src 'self' blob:",
      "font-src 'self' blob: data:",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob:",
      "connect-src 'self' " + maker,
      "object-src 'none'",
      "frame-src 'none'",
      "base-uri 'none'",
  };
  std::string policy;
  for (const auto& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive;
  }
  return policy;
}

UpdateSettings update_settings() {
  const std::string maker = build::kUpdateOrigin;
  return {maker + "/updates/stable.json", maker + "/api/desktop/events", build::kReleaseKey, true};
}

}  // namespace quorvalex_config
