#pragma once
// The application context: configuration, security policy, update settings
// and the embedded asset table, built once before anything else.

#include <optional>
#include <string>

#include "gtk/asset_table.hpp"
#include "quorvalex_config/app_config.hpp"

namespace quorvalex_desktop {

struct AppContext {
  std::optional<quorvalex_platform::AssetTable> assets;
  std::string content_security_policy;
  quorvalex_config::UpdateSettings updates;
};

// Builds the context from the bundle linked into the executable; fails when
// the bundle is damaged.
quorvalex_core::Result<AppContext, std::string> generated_context();

// generated_context on a thread of its own with an 8 MiB stack, waited for at
// once; a thread that cannot start is a failure too.
quorvalex_core::Result<AppContext, std::string> build_context_on_own_thread();

}  // namespace quorvalex_desktop
