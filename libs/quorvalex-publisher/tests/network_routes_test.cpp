#include <gtest/gtest.h>

#include <memory>

#include "network_peers.hpp"
#include "quorvalex_publisher/network.hpp"

namespace quorvalex_publisher {
namespace {

using network::Network;
using network::NetworkCheckResult;
using network::Route;
using testing::HttpsOrigin;

constexpr const char* answered = "Platform responded. Account authorization has not been checked.";
constexpr const char* not_reached =
    "Connection failed. Check proxy, DNS, TLS and platform availability.";

class Routes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = new testing::TestCa(); }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  static const testing::TestCa& ca() { return *ca_; }
  static network::ClientHooks hooks() {
    network::ClientHooks hooks;
    hooks.ca_file = ca_->ca_file();
    return hooks;
  }

  // A Ghost target on the local origin, probed at its posts address.
  static Target ghost_at(const HttpsOrigin& origin) {
    return Target{Platform::ghost, Mode::simulation,
                  "https://localhost:" + std::to_string(origin.port()), "", ""};
  }

  static Network custom(const std::string& proxy, const std::string& user = "",
                        const std::string& password = "") {
    return Network{Route::custom, proxy, user, password, {}};
  }

  static NetworkCheckResult probe(const Network& network, const Target& target) {
    auto result = network::check(network, target, hooks());
    EXPECT_TRUE(result) << result.error().message;
    return result ? *result : NetworkCheckResult{};
  }

  static NetworkCheckResult reached(int status) {
    return NetworkCheckResult{false, static_cast<std::uint16_t>(status), answered, true};
  }
  static NetworkCheckResult failed() {
    return NetworkCheckResult{false, std::nullopt, not_reached, false};
  }

  // Keeps ambient proxy variables from changing what a test shows.
  testing::ScopedEnv https_proxy_{"https_proxy", ""};
  testing::ScopedEnv https_proxy_upper_{"HTTPS_PROXY", ""};
  testing::ScopedEnv all_proxy_{"all_proxy", ""};
  testing::ScopedEnv all_proxy_upper_{"ALL_PROXY", ""};
  testing::ScopedEnv no_proxy_{"no_proxy", ""};
  testing::ScopedEnv no_proxy_upper_{"NO_PROXY", ""};

 private:
  static testing::TestCa* ca_;
};

testing::TestCa* Routes::ca_ = nullptr;

TEST_F(Routes, ProbeSendsABareHeadAndAnyStatusIsAnAnswer) {
  HttpsOrigin origin(ca(), 404);
  EXPECT_EQ(probe(Network{}, ghost_at(origin)), reached(404));

  const auto requests = origin.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[0].target, "/ghost/api/admin/posts/?source=html");
  // Only the connection's own Host header: no Authorization, no User-Agent, no Accept.
  EXPECT_EQ(requests[0].headers.size(), 1u);
  EXPECT_TRUE(requests[0].headers.contains("host"));
}

TEST_F(Routes, RedirectStaysAnAnswerAndItsTargetIsNeverContacted) {
  HttpsOrigin elsewhere(ca(), 200);
  HttpsOrigin origin(ca(), 301,
                     "Location: https://localhost:" + std::to_string(elsewhere.port()) + "/\r\n");
  EXPECT_EQ(probe(Network{}, ghost_at(origin)), reached(301));
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(Routes, PeerCertificateIsVerified) {
  HttpsOrigin origin(ca(), 200);
  auto untrusted = network::check(Network{}, ghost_at(origin));
  ASSERT_TRUE(untrusted);
  EXPECT_EQ(*untrusted, failed());
}

TEST_F(Routes, DirectIgnoresTheEnvironmentWhileSystemFollowsIt) {
  HttpsOrigin origin(ca(), 200);
  const std::string dead = "http://127.0.0.1:" + std::to_string(testing::free_port());
  testing::ScopedEnv lower("https_proxy", dead), upper("HTTPS_PROXY", dead);

  EXPECT_EQ(probe(Network{Route::direct, "", "", "", {}}, ghost_at(origin)), reached(200));
  EXPECT_EQ(probe(Network{}, ghost_at(origin)), failed());
  // A per-platform override wins over the mode.
  EXPECT_EQ(probe(Network{Route::system, "", "", "", {{"ghost", Route::direct}}}, ghost_at(origin)),
            reached(200));
  EXPECT_EQ(origin.requests().size(), 2u);
}

TEST_F(Routes, SystemRouteUsesTheEnvironmentProxy) {
  HttpsOrigin origin(ca(), 200);
  testing::Tinyproxy proxy("user", "secret");
  const std::string address = "http://user:secret@127.0.0.1:" + std::to_string(proxy.port());
  testing::ScopedEnv lower("https_proxy", address), upper("HTTPS_PROXY", address);

  EXPECT_EQ(probe(Network{}, ghost_at(origin)), reached(200));
  EXPECT_NE(proxy.log().find("CONNECT localhost:" + std::to_string(origin.port())),
            std::string::npos);
}

TEST_F(Routes, CustomHttpProxyAuthenticatesAndCannotBeBypassed) {
  HttpsOrigin origin(ca(), 200);
  testing::Tinyproxy proxy("user", "secret");
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  const std::string connect = "CONNECT localhost:" + std::to_string(origin.port());

  {
    testing::ScopedEnv everything("NO_PROXY", "*"), lower("no_proxy", "*");
    EXPECT_EQ(probe(custom(address, "user", "secret"), ghost_at(origin)), reached(200));
  }
  EXPECT_NE(proxy.log().find(connect), std::string::npos);
  EXPECT_EQ(origin.requests().size(), 1u);

  // Refused proxy credentials mean the platform was not reached, not a failed operation.
  EXPECT_EQ(probe(custom(address, "user", "wrong"), ghost_at(origin)), failed());
  EXPECT_EQ(probe(custom(address), ghost_at(origin)), failed());
  EXPECT_EQ(origin.requests().size(), 1u);
}

TEST_F(Routes, CustomHttpsProxyIsSpokenToOverTls) {
  HttpsOrigin origin(ca(), 204);
  testing::HttpsConnectProxy proxy(ca());
  EXPECT_EQ(probe(custom("https://localhost:" + std::to_string(proxy.port()), "u", "p"),
                  ghost_at(origin)),
            reached(204));
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "CONNECT");
  EXPECT_EQ(requests[0].target, "localhost:" + std::to_string(origin.port()));
  EXPECT_EQ(requests[0].headers.at("proxy-authorization"), "Basic dTpw");
  EXPECT_EQ(origin.requests().size(), 1u);
}

TEST_F(Routes, Socks5ResolvesLocallyAndSocks5hLetsTheProxyResolve) {
  HttpsOrigin origin(ca(), 200);
  testing::Socks5Stub stub;
  const std::string at = "127.0.0.1:" + std::to_string(stub.port());
  EXPECT_EQ(probe(custom("socks5://" + at), ghost_at(origin)), reached(200));
  EXPECT_EQ(probe(custom("socks5h://" + at), ghost_at(origin)), reached(200));

  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].first, 3) << "socks5 sent the name " << requests[0].second;
  EXPECT_EQ(requests[1], (std::pair<int, std::string>{3, "localhost"}));
  EXPECT_EQ(origin.requests().size(), 2u);
}

TEST_F(Routes, Socks5ProxyAuthenticatesWithUserNameAndPassword) {
  HttpsOrigin origin(ca(), 200);
  testing::Microsocks proxy("user", "secret");
  const std::string address = "socks5h://127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(probe(custom(address, "user", "secret"), ghost_at(origin)), reached(200));
  EXPECT_EQ(probe(custom(address, "user", "wrong"), ghost_at(origin)), failed());
  EXPECT_EQ(origin.requests().size(), 1u);
}

TEST_F(Routes, ClientReadsAtMostTheAnswerLimit) {
  const std::size_t limit = network::max_answer_bytes;
  HttpsOrigin full(ca(), 200, "", std::string(limit, 'a'));
  HttpsOrigin over(ca(), 200, "", std::string(limit + 1, 'a'));
  const auto post = [](const HttpsOrigin& origin) {
    network::HttpRequest request;
    request.url = "https://localhost:" + std::to_string(origin.port()) + "/in";
    request.headers = {{"Content-Type", "application/json"}, {"X-Trace", "1"}};
    request.body = "{}";
    return Network{Route::direct, "", "", "", {}}
        .client(Platform::wordpress, hooks())
        .value()
        .send(request);
  };
  const auto whole = post(full);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body.size(), limit);
  EXPECT_EQ(full.requests().at(0).headers.at("content-type"), "application/json");
  EXPECT_FALSE(full.requests().at(0).headers.contains("accept"));

  const auto too_large = post(over);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), network::SendFailure::too_large);
}

TEST_F(Routes, ClientRefusesUnsafeRequestsBeforeSending) {
  HttpsOrigin origin(ca(), 200);
  const auto send = [](const network::HttpRequest& request) {
    return Network{Route::direct, "", "", "", {}}
        .client(Platform::webhook, hooks())
        .value()
        .send(request);
  };
  network::HttpRequest injected;
  injected.url = "https://localhost:" + std::to_string(origin.port()) + "/";
  injected.headers = {{"X-Key", "a\r\nX-Evil: 1"}};
  EXPECT_EQ(send(injected).error(), network::SendFailure::refused);

  network::HttpRequest plain;
  plain.url = "http://localhost:" + std::to_string(origin.port()) + "/";
  EXPECT_EQ(send(plain).error(), network::SendFailure::refused);
  EXPECT_TRUE(origin.requests().empty());
}

TEST(NetworkCheck, ProbeAddressesByPlatform) {
  const auto address = [](Platform platform, const char* endpoint = "") {
    return network::probe_address(Target{platform, Mode::simulation, endpoint, "", ""});
  };
  EXPECT_EQ(*address(Platform::devto), "https://dev.to/api/articles");
  EXPECT_EQ(*address(Platform::hashnode), "https://gql.hashnode.com/");
  EXPECT_EQ(*address(Platform::wechat), "https://api.weixin.qq.com/");
  EXPECT_EQ(*address(Platform::medium), "https://medium.com/");
  EXPECT_EQ(*address(Platform::wordpress, "https://blog.example/news/"),
            "https://blog.example/news/wp-json/wp/v2/posts");
  EXPECT_EQ(address(Platform::wordpress, "http://blog.example").error().code, "invalid");
  EXPECT_EQ(address(Platform::ghost, "").error(),
            (Error{"invalid", "Enter an HTTPS Webhook endpoint."}));
  EXPECT_EQ(address(Platform::webhook, "https://hooks.example").error(),
            (Error{"network", "Test the workflow with a simulation or its own test endpoint."}));
  for (auto platform : {Platform::zhihu, Platform::linkedin, Platform::x, Platform::facebook,
                        Platform::instagram, Platform::youtube})
    EXPECT_TRUE(address(platform)->starts_with("https://")) << name(platform);
}

TEST(NetworkCheck, UnusableSettingsFailTheCheckBeforeAnythingIsSent) {
  const Target target{Platform::devto, Mode::simulation, "", "", ""};
  const auto result = network::check(Network{Route::custom, "nope", "", "", {}}, target);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (Error{"network", "Enter a valid custom proxy address."}));
}

}  // namespace
}  // namespace quorvalex_publisher
