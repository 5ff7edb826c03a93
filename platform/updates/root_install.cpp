/*
 * Runs pkexec with the root step and its three arguments, waits for it, and turns the exit status
 * into success or a message.
 */
#include "updates/root_install.hpp"

#include "updates/install_target.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

// pkexec's own statuses: the administrator dismissed the prompt, or no agent could ask.
constexpr int kNotAuthorised = 126;
constexpr int kAgentFailed = 127;

}  // namespace

quorvalex_core::Result<void, std::string> request_root_install(const std::string& pkexec, const std::string& program,
                                                               const RootInstallRequest& request) {
  const auto status = run_and_wait({pkexec, program, request.package, request.signature, request.version});
  if (!status) return err("Could not start the package installation: " + status.error());
  // Tested before the general non-zero case so that a refused prompt gets its own message; the
  // root step's main returns only 0, 1 or 2, which keeps the two apart.
  if (status.value() == kNotAuthorised || status.value() == kAgentFailed)
    return err(std::string("The installation was not authorised."));
  if (status.value() != 0) return err(std::string("The package installation did not complete."));
  return {};
}

}  // namespace quorvalex_platform::updates
