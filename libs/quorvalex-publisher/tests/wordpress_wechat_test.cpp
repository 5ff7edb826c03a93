// WordPress and WeChat drafts against a local HTTPS peer that plays their
// APIs, over the real HTTP transport.

#include <gtest/gtest.h>

#include "delivery_fixture.hpp"
#include "quorvalex_publisher/adapters.hpp"

namespace quorvalex_publisher {
namespace {

using testing::PeerAnswer;

constexpr const char* created = "Remote draft created. Review and publish on the platform.";
constexpr const char* uncertain =
    "The platform returned an uncertain result. Check for an existing draft.";
constexpr const char* rejected =
    "The platform rejected this draft. Check account permissions, credentials and required media.";
constexpr const char* not_verified =
    "Delivery could not be verified. Check the platform before trying again.";

class WordPress : public testing::DeliveryTest {
 protected:
  Target target(const std::string& path = "/") const {
    return Target{Platform::wordpress, Mode::draft, peer.site(path), "editor", ""};
  }
  Delivery send(const Target& to, const std::string& password = "app pass word") {
    Credentials credentials;
    credentials.wordpress = password;
    return deliver(to, job(to), credentials, *transport);
  }
};

TEST_F(WordPress, DraftIsPostedWithBasicAuthenticationAndTheExactBody) {
  peer.answer(201, R"({"id":0,"link":"https://blog.example/?p=0","status":"draft"})");
  const Delivery delivery = send(target("/news//"));

  EXPECT_EQ(delivery, (Delivery{target("/news//"), Status::draft_created, created, "0",
                                "https://blog.example/?p=0"}));
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& seen = requests[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/news/wp-json/wp/v2/posts");
  EXPECT_EQ(seen.headers.at("authorization"), "Basic ZWRpdG9yOmFwcCBwYXNzIHdvcmQ=");
  EXPECT_EQ(seen.headers.at("content-type"), "application/json");
  // No User-Agent of the program's own, and no Accept or Expect of curl's.
  EXPECT_EQ(testing::sorted(seen.header_names),
            (std::vector<std::string>{"authorization", "content-length", "content-type", "host"}));
  EXPECT_EQ(seen.body, R"({"content":"<h1>Hi</h1>\n","status":"draft","title":"Hello"})");
}

TEST_F(WordPress, EachAnswerGivesItsStatusAndSentence) {
  struct Case {
    PeerAnswer answer;
    Status status;
    const char* message;
    std::optional<std::string> remote_id;
  };
  const std::string html_page = "<!doctype html><title>Log in</title>";
  const std::string padding(network::max_answer_bytes - 8, ' ');
  const Case cases[] = {
      {testing::respond(201, R"({"id":7,"link":"http://blog.example/?p=7"})"), Status::draft_created,
       created, "7"},
      {testing::respond(201, R"({"id":"7"})"), Status::unknown, uncertain, std::nullopt},
      {testing::respond(201, R"({"id":7.0})"), Status::unknown, uncertain, std::nullopt},
      {testing::respond(302, R"({"id":7})"), Status::failed, rejected, std::nullopt},
      {testing::respond(401, R"({"code":"rest_not_logged_in"})"), Status::failed, rejected, std::nullopt},
      {testing::respond(404, "{}"), Status::failed, rejected, std::nullopt},
      {testing::respond(500, R"({"id":7})"), Status::unknown, uncertain, std::nullopt},
      {testing::respond(503, "null"), Status::unknown, uncertain, std::nullopt},
      {testing::respond(200, html_page), Status::unknown, not_verified, std::nullopt},
      {testing::respond(403, html_page), Status::unknown, not_verified, std::nullopt},
      // A refused login is a rejection even when it answers a sign-in page.
      {testing::respond(401, html_page), Status::failed, rejected, std::nullopt},
      {testing::respond(302, ""), Status::unknown, not_verified, std::nullopt},
      {testing::respond(201, R"({"id":9})" + padding), Status::draft_created, created, "9"},
      {testing::respond(201, R"({"id":9})" + padding + " "), Status::unknown, not_verified,
       std::nullopt},
      {testing::cut_connection(), Status::unknown, not_verified, std::nullopt},
  };
  for (const auto& c : cases) {
    peer.answer(c.answer);
    const Delivery delivery = send(target());
    EXPECT_EQ(delivery.status, c.status) << c.answer.status << " " << c.answer.body.substr(0, 40);
    EXPECT_EQ(delivery.message, c.message) << c.answer.status << " " << c.answer.body.substr(0, 40);
    EXPECT_EQ(delivery.remote_id, c.remote_id) << c.answer.status;
    EXPECT_EQ(delivery.link, std::nullopt);
  }
  EXPECT_EQ(peer.requests().size(), std::size(cases));
}

TEST_F(WordPress, NoAnswerInTimeAndAnUntrustedPeerAreUncertain) {
  peer.answer(testing::no_answer());
  auto hooks = peer.hooks();
  hooks.total_limit_ms = 1500;
  HttpTransport impatient(direct, hooks);
  Credentials credentials;
  credentials.wordpress = "pass";
  EXPECT_EQ(deliver(target(), job(target()), credentials, impatient).message, not_verified);

  peer.answer(201, R"({"id":1})");
  HttpTransport system_roots(direct);
  const Delivery untrusted = deliver(target(), job(target()), credentials, system_roots);
  EXPECT_EQ(untrusted.status, Status::unknown);
  EXPECT_EQ(untrusted.message, not_verified);
  EXPECT_EQ(peer.requests().size(), 1u);  // the untrusted peer never saw the request
}

TEST_F(WordPress, UnusableCredentialsOrSiteSendNothing) {
  peer.answer(201, R"({"id":1})");
  const std::string credentials_message = "Enter the WordPress username and application password.";
  EXPECT_EQ(send(target(), "").message, credentials_message);
  EXPECT_EQ(send(target(), std::string(1025, 'p')).message, credentials_message);
  Target nameless = target();
  nameless.username = "";
  EXPECT_EQ(send(nameless).message, credentials_message);
  Target plain = target();
  plain.endpoint = "http://localhost/";
  EXPECT_EQ(send(plain).message, "Use an HTTPS site URL without credentials, query or fragment.");
  plain.endpoint = "blog";
  EXPECT_EQ(send(plain).message, "Enter an HTTPS WordPress site URL.");
  EXPECT_EQ(send(plain).status, Status::failed);
  EXPECT_TRUE(peer.requests().empty());

  EXPECT_EQ(send(target(), std::string(1024, 'p')).status, Status::draft_created);
  // A publish-mode target from an older history still only makes a draft.
  Target publish = target();
  publish.mode = Mode::publish;
  EXPECT_EQ(send(publish).status, Status::draft_created);
  EXPECT_NE(peer.requests().back().body.find(R"("status":"draft")"), std::string::npos);
}

class WeChat : public testing::DeliveryTest {
 protected:
  const Target to{Platform::wechat, Mode::draft, "", "", "thumb-1"};
  Delivery send(const std::string& token) {
    Credentials credentials;
    credentials.wechat = token;
    return deliver(to, job(to), credentials, *transport);
  }
};

TEST_F(WeChat, DraftGoesToTheDraftApiWithTheTokenFormEncodedInTheQuery) {
  peer.answer(200, R"({"media_id":"MEDIA_1","item":[]})");
  EXPECT_EQ(send("tok en+/=&x"),
            (Delivery{to, Status::draft_created, created, "MEDIA_1", std::nullopt}));
  const auto seen = peer.requests().at(0);
  EXPECT_EQ(seen.target, "/cgi-bin/draft/add?access_token=tok+en%2B%2F%3D%26x");
  EXPECT_EQ(seen.headers.at("host"), "api.weixin.qq.com");
  EXPECT_FALSE(seen.headers.contains("authorization"));
  EXPECT_FALSE(seen.headers.contains("user-agent"));
  EXPECT_EQ(seen.body,
            R"({"articles":[{"content":"<h1>Hi</h1>\n","need_open_comment":0,)"
            R"("only_fans_can_comment":0,"thumb_media_id":"thumb-1","title":"Hello"}]})");
}

TEST_F(WeChat, ErrorCodesAndIdsAreJudgedByTheirJsonType) {
  const struct {
    const char* body;
    Status status;
    const char* message;
  } cases[] = {
      {R"({"errcode":40001,"errmsg":"invalid credential"})", Status::failed, rejected},
      {R"({"errcode":-1})", Status::failed, rejected},
      {R"({"errcode":0})", Status::unknown, uncertain},
      {R"({"errcode":40001.5})", Status::unknown, uncertain},
      {R"({"errcode":18446744073709551615})", Status::unknown, uncertain},
      {R"({"media_id":12})", Status::unknown, uncertain},
  };
  for (const auto& c : cases) {
    peer.answer(200, c.body);
    const Delivery delivery = send("token");
    EXPECT_EQ(delivery.status, c.status) << c.body;
    EXPECT_EQ(delivery.message, c.message) << c.body;
  }
}

TEST_F(WeChat, TokenLengthIsCheckedBeforeSending) {
  peer.answer(200, R"({"media_id":"M"})");
  EXPECT_EQ(send("").message, "Enter a current WeChat access token.");
  EXPECT_EQ(send(std::string(2049, 't')).message, "Enter a current WeChat access token.");
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_EQ(send(std::string(2048, 't')).status, Status::draft_created);
}

TEST(OtherPlatforms, RemoteDeliveryAnswersAHintWithoutSending) {
  struct NoTransport final : Transport {
    std::optional<Reply> api(Platform, const std::string&, const std::vector<Header>&,
                             const nlohmann::json&) override {
      ADD_FAILURE() << "sent";
      return std::nullopt;
    }
    std::optional<Reply> webhook(const webhook::Request&) override { return api({}, "", {}, {}); }
    std::optional<Reply> post(const std::string&, const std::optional<BasicCredentials>&,
                              const nlohmann::json&) override {
      return api({}, "", {}, {});
    }
  } none;
  const std::pair<Platform, const char*> cases[] = {
      {Platform::linkedin, "Use assisted publishing for LinkedIn."},
      {Platform::medium, "Use assisted publishing for Medium."},
      {Platform::x, "Use assisted publishing for this platform."},
      {Platform::youtube, "Use assisted publishing for this platform."},
      {Platform::zhihu, "Use the supported destination mode."},
      {Platform::webhook, "Use the supported destination mode."},
  };
  for (const auto& [platform, message] : cases) {
    const Target to{platform, Mode::publish, "", "", ""};
    EXPECT_EQ(deliver(to, Job{}, Credentials{}, none),
              (Delivery{to, Status::failed, message, std::nullopt, std::nullopt}));
  }
}

TEST(Capabilities, TableByPlatform) {
  using M = Mode;
  const auto caps = [](Platform p) { return nlohmann::json(adapter(p)); };
  EXPECT_EQ(caps(Platform::wordpress),
            nlohmann::json(AdapterCapabilities{Platform::wordpress,
                                               {M::simulation, M::draft, M::assisted},
                                               true, false, false, false,
                                               {"markdown", "html"}}));
  EXPECT_EQ(adapter(Platform::webhook).modes, (std::vector<M>{M::simulation, M::webhook}));
  EXPECT_TRUE(adapter(Platform::webhook).query_result);
  EXPECT_EQ(adapter(Platform::hashnode).modes,
            (std::vector<M>{M::simulation, M::draft, M::publish, M::assisted}));
  EXPECT_TRUE(adapter(Platform::devto).publish);
  for (Platform p : {Platform::zhihu, Platform::x, Platform::youtube}) {
    EXPECT_EQ(adapter(p).modes, (std::vector<M>{M::simulation, M::assisted}));
    EXPECT_FALSE(adapter(p).draft);
  }
}

}  // namespace
}  // namespace quorvalex_publisher
