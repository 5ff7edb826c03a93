// The switches that run instead of the window.
#include <gtest/gtest.h>

#include "quorvalex_config/app_config.hpp"
#include "updates/command_switches.hpp"

namespace quorvalex_desktop {
namespace {

TEST(CommandSwitches, OnlyASwitchInFirstPlaceRunsInsteadOfTheWindow) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_command_switch({"quorvalex", "--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Quorvalex " + std::string(quorvalex_config::kVersion) + "\n");
  EXPECT_EQ(run_command_switch({"quorvalex"}), std::nullopt);
  EXPECT_EQ(run_command_switch({"quorvalex", "notes.md", "--version"}), std::nullopt);
  // The root side of an update is not this program's.
  EXPECT_EQ(run_command_switch({"quorvalex", "--install-update", "update.deb", "update.minisig", "0.6.0"}), std::nullopt);
  EXPECT_EQ(run_command_switch({"quorvalex", "--version", "notes.md"}), std::nullopt);
}

}  // namespace
}  // namespace quorvalex_desktop
