#pragma once
// The root side of a Debian package update. The user side's download sits in
// the user's cache folder, where any process of that user can swap it, so
// pkexec runs the installed program as
//   quorvalex --install-update PACKAGE SIGNATURE VERSION
// which copies the package into a fresh folder that only root can write,
// verifies that copy against the built-in release key and the feed's
// version as the user side did, and hands only that copy to apt-get, which
// also installs the release's new dependencies.

#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"
#include "updates/release_version.hpp"

namespace quorvalex_platform::updates {

inline constexpr const char* kInstallUpdateSwitch = "--install-update";

struct RootInstallRequest {
  std::string package;    // the user side's download
  std::string signature;  // a file holding the package's minisign signature
  std::string version;    // the release feed's version
};

struct RootInstallSettings {
  std::string release_key;  // Base64 of the two-line minisign public-key text
  ReleaseVersion running;
  std::string work_base = "/var/tmp";  // absolute; the private folder is made inside
  // Followed by the copy's absolute path. Nothing is asked on the way and
  // nothing already installed may be removed for the new dependencies.
  std::vector<std::string> install_command{"apt-get", "install", "--yes", "--quiet", "--no-remove",
                                           "-o", "DPkg::Lock::Timeout=300"};
  std::vector<std::string> install_environment{"DEBIAN_FRONTEND=noninteractive", "APT_LISTCHANGES_FRONTEND=none"};
};

quorvalex_core::Result<void, std::string> install_as_root(const RootInstallRequest& request,
                                                          const RootInstallSettings& settings);

// The user side: pkexec PROGRAM --install-update …, waited for.
quorvalex_core::Result<void, std::string> request_root_install(const std::string& program,
                                                               const RootInstallRequest& request);

}  // namespace quorvalex_platform::updates
