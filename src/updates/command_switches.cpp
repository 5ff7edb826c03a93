#include "updates/command_switches.hpp"

#include <cstdio>

#include "quorvalex_config/app_config.hpp"
#include "updates/root_install.hpp"

namespace quorvalex_desktop {

namespace {

constexpr const char* kVersionSwitch = "--version";
constexpr int kRefused = 1;
constexpr int kUsage = 2;

int install_update(const std::vector<std::string>& arguments) {
  using namespace quorvalex_platform::updates;
  if (arguments.size() != 5) {
    std::fprintf(stderr, "Usage: quorvalex %s PACKAGE SIGNATURE VERSION\n", kInstallUpdateSwitch);
    return kUsage;
  }
  RootInstallSettings settings;
  settings.release_key = quorvalex_config::update_settings().public_key;
  settings.running = *parse_release_version(quorvalex_config::kVersion);
  const auto installed = install_as_root({arguments[2], arguments[3], arguments[4]}, settings);
  if (!installed) {
    std::fprintf(stderr, "quorvalex: the update was not installed: %s\n", installed.error().c_str());
    return kRefused;
  }
  return 0;
}

}  // namespace

std::optional<int> run_command_switch(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  if (arguments[1] == quorvalex_platform::updates::kInstallUpdateSwitch) return install_update(arguments);
  if (arguments[1] == kVersionSwitch && arguments.size() == 2) {
    std::printf("%s %s\n", quorvalex_config::kProductName.data(), quorvalex_config::kVersion.data());
    return 0;
  }
  return std::nullopt;
}

}  // namespace quorvalex_desktop
