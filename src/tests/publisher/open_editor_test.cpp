// publisher_open_editor: the page each platform opens, through a fake
// xdg-open first on PATH that logs how it was started.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gtk/opener.hpp"
#include "publisher/publisher_commands.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace quorvalex_desktop;
using quorvalex_platform::Args;
using quorvalex_platform::testing::Answer;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;

// Uses the real XdgOpener, so a test covers the whole way from the command to the started process.
// Only the program found on PATH is replaced.
class OpenEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvalex_test::write_file(dir / "xdg-open",
                               "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$0.log\"\n");
    // The script must be executable, or it could not be started from PATH.
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    saved_path = getenv("PATH");
    setenv("PATH", (dir.path() + ":" + saved_path).c_str(), 1);
    fake.services.opener = std::make_shared<quorvalex_platform::XdgOpener>();
  }
  // The environment belongs to the whole process, so without this later tests would search a
  // scratch folder that is gone.
  void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

  Answer open(nlohmann::json args) {
    auto reply = std::make_shared<RecordingReply>();
    Call call{"publisher_open_editor", Args::of("publisher_open_editor", std::move(args)), reply,
              &fake.services};
    publisher::publisher_open_editor(call);
    // Immediate: answered before the command returned.
    return reply->now().value_or(Answer{false, "no answer"});
  }
  // The log once it holds `lines` lines.
  std::vector<std::string> logged(std::size_t lines) {
    // The script runs on its own and may write after the command has answered, so the log is
    // polled, for about 20 seconds at most (400 times 50 ms). A missing file just yields no lines.
    // When time runs out the lines found so far are returned, and the comparison shows what is
    // absent.
    std::vector<std::string> out;
    for (int i = 0; i < 400; ++i) {
      out.clear();
      std::ifstream in(dir / "xdg-open.log");
      for (std::string line; std::getline(in, line);) out.push_back(line);
      if (out.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return out;
  }

  quorvalex_test::ScratchDir dir;
  std::string saved_path;
  FakeServices fake;
};

TEST_F(OpenEditor, EachPlatformOpensItsPageAsTheOnlyArgument) {
  // An endpoint changes the page only for some platforms. Its trailing slashes are dropped before
  // the path is added, so "news//" becomes "news/wp-admin/edit.php". A null or empty endpoint
  // gives the default page, and devto does not look at it.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"platform", "wordpress"}}, "https://wordpress.com/posts"},
      {{{"platform", "wordpress"}, {"endpoint", "https://site.example/news//"}},
       "https://site.example/news/wp-admin/edit.php"},
      {{{"platform", "wechat"}}, "https://mp.weixin.qq.com/"},
      {{{"platform", "zhihu"}}, "https://zhuanlan.zhihu.com/write"},
      {{{"platform", "ghost"}, {"endpoint", nullptr}}, "https://ghost.org/"},
      {{{"platform", "ghost"}, {"endpoint", ""}}, "https://ghost.org/"},
      {{{"platform", "ghost"}, {"endpoint", "https://blog.example/blog"}},
       "https://blog.example/blog/ghost/"},
      {{{"platform", "devto"}, {"endpoint", "ignored; rm -rf ~"}}, "https://dev.to/new"},
      {{{"platform", "hashnode"}}, "https://hashnode.com/"},
      {{{"platform", "linkedin"}}, "https://www.linkedin.com/feed/"},
      {{{"platform", "medium"}}, "https://medium.com/new-story"},
      {{{"platform", "x"}}, "https://x.com/compose/post"},
      {{{"platform", "facebook"}}, "https://www.facebook.com/"},
      {{{"platform", "instagram"}}, "https://www.instagram.com/"},
      {{{"platform", "youtube"}}, "https://studio.youtube.com/"},
  };
  std::vector<std::string> expected;
  for (const auto& [args, page] : cases) {
    EXPECT_EQ(open(args), (Answer{true, "null"})) << args;
    // The leading 1 is the argument count, so the address must arrive as a single argument. The
    // whole log is compared each time, which also catches a page opened twice.
    expected.push_back("1|" + page);
    // One at a time, so the log keeps the order.
    EXPECT_EQ(logged(expected.size()), expected) << args;
  }
}

TEST_F(OpenEditor, RefusalsOpenNothing) {
  // Covers unknown names, including a wrong case, then unusable endpoints, then arguments of the
  // wrong type or missing. The wording of the last kind is taken from Args itself.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"platform", "webhook"}}, "Choose a supported platform."},
      {{{"platform", "X"}}, "Choose a supported platform."},
      {{{"platform", "ghost"}, {"endpoint", "http://blog.example"}},
       "Use an HTTPS Webhook URL without credentials, query or fragment."},
      {{{"platform", "wordpress"}, {"endpoint", "site"}}, "Enter an HTTPS WordPress site URL."},
      {{{"platform", 1}}, Args::of("publisher_open_editor", {}).wrong_type("platform", "a string")},
      {{{"platform", "ghost"}, {"endpoint", 3}},
       Args::of("publisher_open_editor", {}).wrong_type("endpoint", "a string")},
      {nlohmann::json::object(), Args::of("publisher_open_editor", {}).missing("platform")},
  };
  for (const auto& [args, message] : cases) EXPECT_EQ(open(args), (Answer{false, message})) << args;
  // Waiting for an empty log would prove nothing, so one valid call follows the refusals. Its line
  // must be the only one; an earlier start would have left another.
  EXPECT_TRUE(open({{"platform", "x"}}).ok);
  EXPECT_EQ(logged(1), std::vector<std::string>{"1|https://x.com/compose/post"});
}

TEST(OpenEditorStart, AnOpenerThatCannotStartIsItsSentence) {
  FakeServices fake;
  // Stands for the system's own error text. The answer must hold the command's sentence only,
  // without this detail.
  fake.opener->failure = "No such file or directory (os error 2)";
  auto reply = std::make_shared<RecordingReply>();
  Call call{"publisher_open_editor", Args::of("publisher_open_editor", {{"platform", "medium"}}),
            reply, &fake.services};
  publisher::publisher_open_editor(call);
  EXPECT_EQ(reply->now(), (Answer{false, "Could not open the platform editor."}));
}

}  // namespace
