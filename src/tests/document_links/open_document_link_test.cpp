// Document links: which links may leave, and how xdg-open is started.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/fake_xdg_open.hpp"
#include "document_links/checked_url.hpp"
#include "document_links/document_link_commands.hpp"
#include "quorvalex_platform/testing/fakes.hpp"

namespace {

using namespace quorvalex_desktop;
using quorvalex_desktop::document_links::checked_url;
using quorvalex_platform::Args;
using quorvalex_platform::testing::FakeServices;
using quorvalex_platform::testing::RecordingReply;
using quorvalex_test::ScratchDir;
using quorvalex_test::write_file;

// Answers links that do not parse, hold control characters or are longer than 4,096 bytes.
constexpr const char* kInvalid = "This document link is invalid.";
// Answers links with another scheme, with a user or password, or without a proper host.
constexpr const char* kNotWeb = "Only HTTP and HTTPS document links can be opened.";

// Gives either the normalised link or the refusal, so one column of the table can hold both.
std::string outcome(std::string_view link) {
  auto result = checked_url(link);
  return result.ok() ? result.value() : result.error();
}

TEST(CheckedUrl, OnlyPlainWebLinksLeaveAndComeOutNormalised) {
  const std::string longest = "https://example.com/" + std::string(4'096 - 20, 'a');
  // The default port is dropped (443 for https, 80 for http) while 8080 stays. Existing escapes
  // such as %7e are left alone, new ones get upper-case digits. The host 0x7f.1 comes out as the
  // address it means, 127.0.0.1. An empty user before the @ is accepted, but ":@" is not. The
  // split literals such as "\xbc" "cher" are needed because c and e are hex digits and would be
  // read as part of the escape.
  struct Case {
    std::string link;
    std::string expected;
  } cases[] = {
      {"HTTPS://Example.COM:443/a b?q=1 2#f g", "https://example.com/a%20b?q=1%202#f%20g"},
      {"http://example.com", "http://example.com/"},
      {"http://example.com:8080/x/../y", "http://example.com:8080/y"},
      {"https://b\xc3\xbc" "cher.example/stra\xc3\x9f" "e", "https://xn--bcher-kva.example/stra%C3%9Fe"},
      {"https://example.com/\"<>`", "https://example.com/%22%3C%3E%60"},
      {"http://@example.com/", "http://example.com/"},
      {"http://[::1]:80/", "http://[::1]/"},
      {"https://example.com/%7e?%7e#%7e", "https://example.com/%7e?%7e#%7e"},
      {"http://0x7f.1/a\\b", "http://127.0.0.1/a/b"},
      {longest, longest},
      {longest + "a", kInvalid},
      {"https://example.com/\ta", kInvalid},
      {"https://example.com/\x7f", kInvalid},
      {"https://example.com/\xc2\x85", kInvalid},
      {"not a link", kInvalid},
      {"https://exa mple.com/", kInvalid},
      {"https://example.com/%zz", kInvalid},
      {"http://example.com\\@evil.example/", kNotWeb},
      {"http://example.com\\a", kInvalid},
      {"http://999.1.1.1/", kInvalid},
      {"mailto:someone@example.com", kNotWeb},
      {"file:///etc/passwd", kNotWeb},
      {"javascript:alert(1)", kNotWeb},
      {"https://user@example.com/", kNotWeb},
      {"https://:secret@example.com/", kNotWeb},
      {"https:///path", kNotWeb},
      {"http:example.com", kNotWeb},
      {"http://:@example.com/", kNotWeb},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.link), c.expected) << c.link;
}

class FakeBrowser : public quorvalex_test::FakeXdgOpen {
 protected:
  // Returns the reply without waiting on it, so each test decides how long an answer may take.
  std::shared_ptr<RecordingReply> open(const std::string& url) {
    auto reply = std::make_shared<RecordingReply>();
    Call call{"open_document_link", Args::of("open_document_link", {{"url", url}}), reply, &fake.services};
    document_links::open_document_link(call);
    return reply;
  }
};

TEST_F(FakeBrowser, OneNormalisedArgumentAndTheAnswerComesBeforeTheBrowserEnds) {
  // The fake browser sleeps for a minute: an answer well before that came
  // without waiting for it, however slow the machine.
  const auto started = std::chrono::steady_clock::now();
  // Thirty seconds is half of the fake's sleep, so a command that waited for the browser would
  // miss it. The shell-like tail shows that the link reaches the program as one argument and is
  // not run by a shell.
  auto answer = open("HTTPS://Example.com:443/a b; rm -rf ~")->wait(std::chrono::seconds(30));
  ASSERT_TRUE(answer);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, "null");
  // The leading 1 is the number of arguments, followed by the argument itself. Spaces are escaped,
  // while the semicolon and the tilde stay as they are.
  EXPECT_EQ(recorded(), "1\nhttps://example.com/a%20b;%20rm%20-rf%20~\n");
}

TEST_F(FakeBrowser, RefusedLinksNeverStartIt) {
  auto answer = open("file:///etc/passwd")->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->text, kNotWeb);
  // A browser started by mistake would write its record a little later than the answer, so the
  // check allows it some time first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(dir / "xdg-open.args"));
}

TEST(OpenDocumentLink, AnOpenerThatCannotStartIsTheBrowserSentence) {
  FakeServices fake;
  // The system's text is given to the opener, but the answer below holds only the fixed sentence.
  fake.opener->failure = "No such file or directory (os error 2)";
  auto reply = std::make_shared<RecordingReply>();
  Call call{"open_document_link", Args::of("open_document_link", {{"url", "https://example.com/"}}), reply,
            &fake.services};
  document_links::open_document_link(call);
  EXPECT_EQ(reply->wait()->text, "The browser could not be opened.");
  // The link did reach the opener, so the sentence comes from the failed start and not from the
  // link check.
  EXPECT_EQ(fake.opener->opened(), std::vector<std::string>{"https://example.com/"});
}

}  // namespace
