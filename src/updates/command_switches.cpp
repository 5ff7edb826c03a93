/*
 * Answers a lone "--version" by printing the product name and version and giving exit status 0;
 * other argument lists, also "--version" with more behind it, give nothing, so the program starts.
 */
#include "updates/command_switches.hpp"

#include <cstdio>

#include "quorvalex_config/app_config.hpp"

namespace quorvalex_desktop {

namespace {

constexpr const char* kVersionSwitch = "--version";

}  // namespace

std::optional<int> run_command_switch(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  if (arguments[1] == kVersionSwitch && arguments.size() == 2) {
    std::printf("%s %s\n", quorvalex_config::kProductName.data(), quorvalex_config::kVersion.data());
    return 0;
  }
  return std::nullopt;
}

}  // namespace quorvalex_desktop
