#pragma once
#include "quorvalex_platform/services.hpp"

namespace quorvalex_platform {

// Starts `xdg-open TARGET` from an argument vector (never a shell), with
// standard input from /dev/null, and reaps it from the main loop.
class XdgOpener final : public Opener {
 public:
  quorvalex_core::Result<void, std::string> open(const std::string& target) override;
};

}  // namespace quorvalex_platform
