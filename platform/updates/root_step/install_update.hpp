#pragma once
// The root side of a Debian package update: a small program of its own,
// which pkexec runs as
//   /usr/libexec/quorvalex/install-update PACKAGE SIGNATURE VERSION
// The user side's download sits in the user's cache folder, where any process
// of that user can swap it, so the step opens the two files with the calling
// user's rights, copies the package into a fresh folder that only root can
// write, verifies that copy against the built-in release key and the feed's
// version as the user side did, and hands only that copy to apt-get, which
// also installs the release's new dependencies.

#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"
#include "updates/root_install.hpp"
#include "updates/root_step/caller.hpp"

namespace quorvalex_platform::updates::root_step {

struct RootInstallSettings {
  std::string release_key;      // Base64 of the two-line minisign public-key text
  std::string running_version;  // the built-in version, checked like the feed's
  std::string work_base = "/var/tmp";  // absolute; the private folder is made inside
  // Followed by the copy's absolute path. Nothing is asked on the way and
  // nothing already installed may be removed for the new dependencies.
  std::vector<std::string> install_command{"/usr/bin/apt-get", "install", "--yes", "--quiet", "--no-remove",
                                           "-o", "DPkg::Lock::Timeout=300"};
  // The installer's whole environment: nothing of the caller's reaches it.
  std::vector<std::string> install_environment{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND=noninteractive",
                                               "APT_LISTCHANGES_FRONTEND=none"};
};

quorvalex_core::Result<void, std::string> install_as_root(const RootInstallRequest& request, const Caller& caller,
                                                          const RootInstallSettings& settings);

struct StepOutcome {
  int status = 0;       // 0 installed, 1 not installed, 2 not started as pkexec starts it
  std::string message;  // why not, for standard error
};

// The program's whole work: `arguments` as main has them (its name first),
// `pkexec_uid` the PKEXEC_UID that pkexec sets (null when unset). It runs
// only as root, started by pkexec, with exactly the three arguments.
StepOutcome run_root_step(const std::vector<std::string>& arguments, const char* pkexec_uid,
                          const RootInstallSettings& settings);

}  // namespace quorvalex_platform::updates::root_step
