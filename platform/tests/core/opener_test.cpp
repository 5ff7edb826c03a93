/*
 * Checks XdgOpener against a shell script named xdg-open that records its arguments in a file. The
 * fixture changes PATH for the whole process and restores it afterwards.
 */
#include "gtk/opener.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace quorvalex_platform {
namespace {

namespace fs = std::filesystem;

// Puts a fake xdg-open first on PATH for the test's life.
class FakeXdgOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart.
    dir_ = fs::temp_directory_path() / ("quorvalex-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void install_fake() {
    std::ofstream script(dir_ / "xdg-open");
    // Writes the argument count and then each argument, all followed by "|". The rename at the end
    // means seen() cannot read a half-written file.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << (dir_ / "seen").string() << ".tmp\"\n"
           << "mv \"" << (dir_ / "seen").string() << ".tmp\" \"" << (dir_ / "seen").string() << "\"\n";
    script.close();
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  std::string seen() {
    // Waits at most 200 times 20 ms, which is 4 s, for the script to finish.
    for (int i = 0; i < 200 && !fs::exists(dir_ / "seen"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(dir_ / "seen");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  std::string old_path_;
};

TEST_F(FakeXdgOpen, TheTargetIsOneArgumentNeverShellText) {
  install_fake();
  XdgOpener opener;
  const std::string target = "https://example.invalid/a b;$(touch x)&c=\"d\"";
  ASSERT_TRUE(opener.open(target).ok());
  EXPECT_EQ(seen(), "1|" + target + "|");
  // A shell would have run the touch and left this file behind.
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

// PATH holds only the fixture's folder, and no script was installed there.
TEST_F(FakeXdgOpen, AMissingOpenerIsTheSystemsError) {
  ::setenv("PATH", dir_.c_str(), 1);
  XdgOpener opener;
  auto started = opener.open("/tmp");
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvalex_platform
