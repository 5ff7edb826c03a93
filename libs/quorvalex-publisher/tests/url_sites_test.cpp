#include "quorvalex_publisher/url_sites.hpp"

#include <gtest/gtest.h>

namespace quorvalex_publisher {
namespace {

TEST(SiteAddresses, WordPressPostsKeepTheSiteFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://Blog.example", "https://blog.example/wp-json/wp/v2/posts"},
      {"https://blog.example:8443/news//", "https://blog.example:8443/news/wp-json/wp/v2/posts"},
  };
  for (const auto& [site, expected] : cases) {
    const auto posts = wordpress_url(site);
    ASSERT_TRUE(posts) << site;
    EXPECT_EQ(posts->href(), expected);
  }
  const std::pair<const char*, const char*> refused[] = {
      {"blog.example", "Enter an HTTPS WordPress site URL."},
      {"http://blog.example", "Use an HTTPS site URL without credentials, query or fragment."},
      {"https://u:p@blog.example", "Use an HTTPS site URL without credentials, query or fragment."},
      {"https://blog.example/?", "Use an HTTPS site URL without credentials, query or fragment."},
      {"https://blog.example/#x", "Use an HTTPS site URL without credentials, query or fragment."},
  };
  for (const auto& [site, message] : refused) {
    const auto posts = wordpress_url(site);
    ASSERT_FALSE(posts) << site;
    EXPECT_EQ(posts.error(), (Error{"invalid", message}));
  }
}

TEST(SiteAddresses, WebhookEndpointKeepsItsPathAndGhostGetsThePostsQuery) {
  EXPECT_EQ(webhook::endpoint("https://hooks.example")->href(), "https://hooks.example/");
  EXPECT_EQ(webhook::endpoint("https://hooks.example/a//")->href(), "https://hooks.example/a//");
  EXPECT_EQ(webhook::endpoint("ftp://x").error().message,
            "Use an HTTPS Webhook URL without credentials, query or fragment.");
  EXPECT_EQ(webhook::endpoint("nowhere").error().message, "Enter an HTTPS Webhook endpoint.");

  EXPECT_EQ(overseas::ghost_url("https://site.example")->href(),
            "https://site.example/ghost/api/admin/posts/?source=html");
  EXPECT_EQ(overseas::ghost_url("https://site.example/blog/")->href(),
            "https://site.example/blog/ghost/api/admin/posts/?source=html");
  EXPECT_EQ(overseas::ghost_url("https://site.example/?a").error().message,
            "Use an HTTPS Webhook URL without credentials, query or fragment.");
}

}  // namespace
}  // namespace quorvalex_publisher
