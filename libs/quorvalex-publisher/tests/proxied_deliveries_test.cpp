// Deliveries through the three kinds of custom proxy: an HTTP proxy with
// Basic authentication (tinyproxy), an HTTPS proxy, and SOCKS5 with user
// name and password (microsocks).

#include <gtest/gtest.h>

#include "delivery_fixture.hpp"
#include "quorvalex_publisher/adapters.hpp"
#include "quorvalex_publisher/webhook.hpp"

namespace quorvalex_publisher {
namespace {

using network::Network;
using network::Route;

// Runs the same three deliveries through whichever network settings a test supplies, then compares
// the statuses by position. The peer's request count tells deliveries that arrived from those
// stopped at the proxy.
class ProxiedDeliveries : public testing::DeliveryTest {
 protected:
  // A WordPress draft on the local site, a DEV draft on its fixed API host
  // and a webhook, each through `network`; the statuses they ended with.
  std::vector<Status> deliver_all(const Network& network) {
    // One transport serves the three deliveries, so differences in routing come from `network` and
    // the target's platform.
    HttpTransport through(network, peer.hooks());
    std::vector<Status> statuses;
    const Target wordpress{Platform::wordpress, Mode::draft, peer.site(), "editor", ""};
    Credentials credentials;
    credentials.wordpress = "pass";
    credentials.devto = "key";
    credentials.webhook = std::string(40, 'w');
    // This one reply serves both the WordPress and the DEV delivery; the webhook needs a reply of
    // another shape, so it is replaced before the third call.
    peer.answer(201, R"({"id":5,"published_at":null})");
    statuses.push_back(deliver(wordpress, job(wordpress), credentials, through).status);
    const Target devto{Platform::devto, Mode::draft, "", "", ""};
    statuses.push_back(deliver(devto, job(devto), credentials, through).status);
    const Target hook{Platform::webhook, Mode::webhook, peer.site("/hook"), "", ""};
    peer.answer(200, R"({"version":1,"idempotency_key":"job-1-webhook","status":"accepted","remote_id":"r"})");
    statuses.push_back(webhook::deliver(hook, job(hook), credentials, through).status);
    return statuses;
  }
  // The last member, the per-platform overrides, stays empty, so the custom route applies to all
  // three targets.
  static Network custom(const std::string& proxy, const std::string& user,
                        const std::string& password) {
    return Network{Route::custom, proxy, user, password, {}};
  }

  // The order matches the calls in `deliver_all`: WordPress, DEV, webhook.
  const std::vector<Status> delivered{Status::draft_created, Status::draft_created,
                                      Status::accepted};
  // When the proxy refuses the login, the deliveries are expected to end as unknown rather than as
  // failed.
  const std::vector<Status> unreached{Status::unknown, Status::unknown, Status::unknown};
  // A `*` here conventionally means that no host goes through a proxy. The tests still expect
  // traffic at the proxy, so an explicitly configured route has to win over the environment. As
  // fixture members, the settings last for the whole test.
  testing::ScopedEnv no_proxy_{"NO_PROXY", "*"}, no_proxy_lower_{"no_proxy", "*"};
};

TEST_F(ProxiedDeliveries, HttpProxyWithBasicAuthentication) {
  testing::Tinyproxy proxy("user", "secret");
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(deliver_all(custom(address, "user", "secret")), delivered);
  const std::string log = proxy.log();
  EXPECT_NE(log.find("CONNECT localhost:" + std::to_string(peer.port())), std::string::npos) << log;
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(peer.port())), std::string::npos) << log;
  EXPECT_EQ(peer.requests().size(), 3u);

  // The count stays at 3 after the wrong password, which shows that no delivery got past the proxy
  // or fell back to a direct connection.
  EXPECT_EQ(deliver_all(custom(address, "user", "wrong")), unreached);
  EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(ProxiedDeliveries, HttpsProxy) {
  testing::HttpsConnectProxy proxy(ca());
  EXPECT_EQ(deliver_all(custom("https://localhost:" + std::to_string(proxy.port()), "u", "p")),
            delivered);
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& seen : requests) {
    EXPECT_EQ(seen.method, "CONNECT");
    // Basic authentication encodes "user:password" in Base64; here "u:p" becomes "dTpw".
    EXPECT_EQ(seen.headers.at("proxy-authorization"), "Basic dTpw");
  }
  EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(ProxiedDeliveries, Socks5WithUserNameAndPassword) {
  testing::Microsocks proxy("user", "secret");
  // With the `socks5h` scheme the proxy resolves the host name, not the client.
  const std::string address = "socks5h://127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(deliver_all(custom(address, "user", "secret")), delivered);
  EXPECT_EQ(peer.requests().size(), 3u);
  EXPECT_EQ(deliver_all(custom(address, "user", "wrong")), unreached);
  EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(ProxiedDeliveries, PerPlatformOverrideRoutesOnlyThatPlatform) {
  testing::Tinyproxy proxy("user", "secret");
  // The default route is direct although a proxy address is filled in; the override map sends just
  // "devto" to it.
  Network network{Route::direct, "http://127.0.0.1:" + std::to_string(proxy.port()), "user",
                  "secret", {{"devto", Route::custom}}};
  EXPECT_EQ(deliver_all(network), delivered);
  const std::string log = proxy.log();
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(peer.port())), std::string::npos) << log;
  // WordPress and the webhook were delivered too, so the absence of localhost from the proxy log
  // means they went direct.
  EXPECT_EQ(log.find("CONNECT localhost:"), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvalex_publisher
