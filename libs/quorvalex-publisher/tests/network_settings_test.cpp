#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quorvalex_publisher/network.hpp"

namespace quorvalex_publisher {
namespace {

using nlohmann::json;

constexpr const char* unreadable = "Invalid network configuration.";
constexpr const char* bad_override = "Choose a supported platform routing override.";
constexpr const char* too_long = "Proxy settings are too long.";
constexpr const char* bad_address = "Enter a valid custom proxy address.";
constexpr const char* bad_form =
    "Use an HTTP, HTTPS or SOCKS5 proxy. Enter authentication in the separate fields.";
constexpr const char* socks_pair = "SOCKS5 authentication needs both username and password.";

json fourteen_overrides() {
  json overrides = json::object();
  for (int i = 0; i < 14; ++i) overrides["p" + std::to_string(i)] = "direct";
  return overrides;
}

TEST(NetworkSettings, ValidationTakesTheFirstFailureInOrder) {
  const std::string long_proxy(2049, 'x');
  const std::pair<json, const char*> cases[] = {
      // Readable and valid (nullptr).
      {json::object(), nullptr},
      {{{"network", json::object()}}, nullptr},
      {{{"network", {{"mode", "system"}, {"proxy", std::string(2048, 'x')}}}}, nullptr},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://127.0.0.1:8080/"}}}}, nullptr},
      {{{"network", {{"mode", "custom"}, {"proxy", "socks5://127.0.0.1"}}}}, nullptr},
      {{{"network", {{"mode", "custom"}, {"proxy", "https://proxy.example"}, {"username", "u"}}}},
       nullptr},
      {{{"network", {{"overrides", {{"ghost", "direct"}, {"devto", {{"system", nullptr}}}}}}}},
       nullptr},
      {{{"network",
         json::array({"custom", "socks5h://localhost:9050", "u", "p", {{"blog", "direct"}}})}},
       bad_override},
      {{{"network", json::array({"custom", "socks5h://localhost:9050", "u", "p"})}}, nullptr},
      // Unreadable.
      {{{"network", {{"mode", "system"}, {"extra", 1}}}}, unreadable},
      {{{"network", {{"mode", nullptr}}}}, unreadable},
      {{{"network", {{"mode", "Custom"}}}}, unreadable},
      {{{"network", {{"proxy", 8080}}}}, unreadable},
      {{{"network", {{"overrides", {{"ghost", "proxy"}}}}}}, unreadable},
      {{{"network", {{"overrides", json::array()}}}}, unreadable},
      {{{"network", json::array({"system", "", "", "", json::object(), 1})}}, unreadable},
      {{{"network", nullptr}}, unreadable},
      // Overrides, then lengths whatever the route, then the custom proxy.
      {{{"network", {{"overrides", fourteen_overrides()}, {"proxy", long_proxy}}}}, bad_override},
      {{{"network", {{"overrides", {{"Ghost", "direct"}}}}}}, bad_override},
      {{{"network",
         {{"overrides", {{"ghost", "direct"}, {"blog", "custom"}}}, {"proxy", long_proxy}}}},
       bad_override},
      {{{"network", {{"mode", "system"}, {"proxy", long_proxy}}}}, too_long},
      {{{"network", {{"mode", "direct"}, {"username", std::string(256, 'u')}}}}, too_long},
      {{{"network", {{"mode", "custom"}, {"password", std::string(256, 'p')}, {"proxy", "nope"}}}},
       too_long},
      {{{"network", {{"mode", "direct"}, {"overrides", {{"ghost", "custom"}}}}}}, bad_address},
      {{{"network", {{"mode", "custom"}, {"proxy", "127.0.0.1:8080"}}}}, bad_address},
      {{{"network", {{"mode", "custom"}, {"proxy", "localhost:8080"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "proxy.example"}}}}, bad_address},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://127.0.0.1:8080/proxy"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "ftp://127.0.0.1"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://u:p@127.0.0.1"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://u@127.0.0.1"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://127.0.0.1/?"}}}}, bad_form},
      {{{"network", {{"mode", "custom"}, {"proxy", "http://127.0.0.1/#f"}}}}, bad_form},
      {{{"network",
         {{"mode", "custom"}, {"proxy", "socks5h://127.0.0.1:1080"}, {"username", "u"}}}},
       socks_pair},
      {{{"network", {{"mode", "custom"}, {"proxy", "socks5://127.0.0.1"}, {"password", "p"}}}},
       socks_pair},
  };
  for (const auto& [request, message] : cases) {
    const auto settings = network_settings(request);
    if (!message) {
      EXPECT_TRUE(settings) << request.dump() << " gave " << settings.error().message;
      continue;
    }
    ASSERT_FALSE(settings) << request.dump();
    EXPECT_EQ(settings.error().code, "network") << request.dump();
    EXPECT_EQ(settings.error().message, message) << request.dump();
  }
}

TEST(NetworkSettings, DefaultsAndRoutesPerPlatform) {
  const auto defaults = network_settings(json::object());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(*defaults, network::Network{});
  EXPECT_EQ(defaults->route(Platform::ghost), network::Route::system);

  const auto settings = network_settings({{"network",
                                           {{"mode", "direct"},
                                            {"overrides", {{"ghost", "custom"}}},
                                            {"proxy", "http://127.0.0.1:1"}}}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->route(Platform::ghost), network::Route::custom);
  EXPECT_EQ(settings->route(Platform::devto), network::Route::direct);
}

TEST(NetworkSettings, CheckResultWritesStatusOnlyWhenAnswered) {
  EXPECT_EQ(json(network::NetworkCheckResult{false, 404, "m", true}).dump(),
            R"({"authorization_checked":false,"http_status":404,"message":"m","reachable":true})");
  EXPECT_EQ(json(network::NetworkCheckResult{false, std::nullopt, "m", false}).dump(),
            R"({"authorization_checked":false,"message":"m","reachable":false})");
}

}  // namespace
}  // namespace quorvalex_publisher
