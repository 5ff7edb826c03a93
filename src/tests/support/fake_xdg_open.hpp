#pragma once
// A fake xdg-open first on PATH for one test: it records how it was started
// (argument count, then each argument on a line), then sleeps for a minute so
// an answer that came earlier did not wait for it. The test ends it.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "gtk/opener.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "scratch_dir.hpp"

namespace quorvalex_test {

class FakeXdgOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "xdg-open",
               "#!/bin/sh\necho $$ > \"$0.pid\"\n"
               "printf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n"
               "exec sleep 60 </dev/null >/dev/null 2>&1\n");
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    saved_path = getenv("PATH");
    setenv("PATH", (dir.path() + ":" + saved_path).c_str(), 1);
    fake.services.opener = std::make_shared<quorvalex_platform::XdgOpener>();
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    std::ifstream pid_file(dir / "xdg-open.pid");
    if (pid_t pid = 0; pid_file >> pid && pid > 0) kill(pid, SIGKILL);
  }

  // What the fake was started with, once it has written it down.
  std::string recorded() {
    for (int i = 0; i < 400 && !std::filesystem::exists(dir / "xdg-open.args"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(dir / "xdg-open.args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool was_started() const { return std::filesystem::exists(dir / "xdg-open.pid"); }

  ScratchDir dir;
  std::string saved_path;
  quorvalex_platform::testing::FakeServices fake;
};

}  // namespace quorvalex_test
