#pragma once
// The user side's request for the root side of a Debian package update:
// pkexec runs the small program of root_step/ (never the window's program)
// with the download, its signature and the feed's version.

#include <string>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates {

// Where the Debian package installs the root step; its polkit action names this path.
inline constexpr const char* kRootStepProgram = "/usr/libexec/quorvalex/install-update";
// pkexec by its own path: a folder early on the user's PATH must not stand in for it.
inline constexpr const char* kPkexecProgram = "/usr/bin/pkexec";

struct RootInstallRequest {
  std::string package;    // the user side's download
  std::string signature;  // a file holding the package's minisign signature
  std::string version;    // the release feed's version
};

// PKEXEC PROGRAM PACKAGE SIGNATURE VERSION, waited for.
quorvalex_core::Result<void, std::string> request_root_install(const std::string& pkexec, const std::string& program,
                                                               const RootInstallRequest& request);

}  // namespace quorvalex_platform::updates
