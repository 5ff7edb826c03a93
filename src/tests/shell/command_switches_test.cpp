// The switches that run instead of the window.
#include <gtest/gtest.h>

#include "quorvalex_config/app_config.hpp"
#include "scratch_dir.hpp"
#include "updates/command_switches.hpp"

namespace quorvalex_desktop {
namespace {

TEST(CommandSwitches, TheInstallStepAcceptsExactlyItsThreeArgumentsAndRefusesWhatDoesNotVerify) {
  quorvalex_test::ScratchDir dir;
  quorvalex_test::write_file(dir / "update.deb", "not a release");
  quorvalex_test::write_file(dir / "update.minisig", "not a signature");
  const std::vector<std::vector<std::string>> usage{
      {"quorvalex", "--install-update"},
      {"quorvalex", "--install-update", dir / "update.deb", dir / "update.minisig"},
      {"quorvalex", "--install-update", dir / "update.deb", dir / "update.minisig", "0.6.0", "--force"},
  };
  for (const auto& arguments : usage) EXPECT_EQ(run_command_switch(arguments), 2) << arguments.size();
  EXPECT_EQ(run_command_switch({"quorvalex", "--install-update", dir / "update.deb", dir / "update.minisig", "0.6.0"}),
            1);
  EXPECT_TRUE(std::filesystem::exists(dir / "update.deb"));
}

TEST(CommandSwitches, OnlyASwitchInFirstPlaceRunsInsteadOfTheWindow) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_command_switch({"quorvalex", "--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Quorvalex " + std::string(quorvalex_config::kVersion) + "\n");
  EXPECT_EQ(run_command_switch({"quorvalex"}), std::nullopt);
  EXPECT_EQ(run_command_switch({"quorvalex", "notes.md", "--install-update"}), std::nullopt);
  EXPECT_EQ(run_command_switch({"quorvalex", "--version", "notes.md"}), std::nullopt);
}

}  // namespace
}  // namespace quorvalex_desktop
