// The root step of a Debian package update (see install_update.hpp): the
// built-in release key and version, and nothing of the window's program.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorvalex_config/app_config.hpp"
#include "updates/root_step/install_update.hpp"

int main(int argc, char** argv) {
  using namespace quorvalex_platform::updates::root_step;
  RootInstallSettings settings;
  settings.release_key = quorvalex_config::update_settings().public_key;
  settings.running_version = std::string(quorvalex_config::kVersion);
  const auto outcome = run_root_step(std::vector<std::string>(argv, argv + argc), std::getenv("PKEXEC_UID"), settings);
  if (outcome.status == 1)
    std::fprintf(stderr, "install-update: the update was not installed: %s\n", outcome.message.c_str());
  else if (!outcome.message.empty())
    std::fprintf(stderr, "install-update: %s\n", outcome.message.c_str());
  return outcome.status;
}
