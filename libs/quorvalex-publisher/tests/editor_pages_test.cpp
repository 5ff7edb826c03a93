/*
 * Pins the addresses that lead a user to a platform's own editing page. Three routes are covered:
 * building an address from a site URL, choosing one for an assisted target, and resolving one from
 * a platform name and a site given as text. They treat a bad site differently: the first and third
 * report an error, while the assisted route falls back to the hosted page.
 */
#include "quorvalex_publisher/editor_pages.hpp"

#include <gtest/gtest.h>

namespace quorvalex_publisher {
namespace {

// Flattens success and failure into one string, so a single comparison checks either; the prefix
// keeps an error message from passing as an address.
std::string outcome(const quorvalex_core::Result<std::string, Error>& result) {
  return result ? *result : "error: " + result.error().message;
}

TEST(EditorPages, SiteAdminPages) {
  EXPECT_EQ(outcome(ghost_editor_url("https://Blog.example")), "https://blog.example/ghost/");
  EXPECT_EQ(outcome(ghost_editor_url("https://blog.example/blog/")), "https://blog.example/blog/ghost/");
  EXPECT_EQ(outcome(ghost_editor_url("http://blog.example")),
            "error: Use an HTTPS Webhook URL without credentials, query or fragment.");
  EXPECT_EQ(outcome(ghost_editor_url("")), "error: Enter an HTTPS Webhook endpoint.");
  EXPECT_EQ(outcome(wordpress_editor_url("https://site.example:8443")),
            "https://site.example:8443/wp-admin/edit.php");
  EXPECT_EQ(outcome(wordpress_editor_url("https://site.example/news//")),
            "https://site.example/news/wp-admin/edit.php");
  EXPECT_EQ(outcome(wordpress_editor_url("https://u@site.example/")),
            "error: Use an HTTPS site URL without credentials, query or fragment.");
}

TEST(EditorPages, AssistedLinks) {
  const auto link = [](Platform platform, const char* endpoint = "") {
    return editor_url(Target{platform, Mode::assisted, endpoint, "", ""});
  };
  // The hosted service's page, whatever site the target names.
  EXPECT_EQ(link(Platform::wordpress, "https://site.example/"), "https://wordpress.com/posts");
  EXPECT_EQ(link(Platform::ghost, "https://blog.example/"), "https://blog.example/ghost/");
  // A plain HTTP site is no error here: the link falls back to the hosted page, as it does for an
  // empty endpoint.
  EXPECT_EQ(link(Platform::ghost, "http://blog.example/"), "https://ghost.org/");
  EXPECT_EQ(link(Platform::ghost), "https://ghost.org/");
  EXPECT_EQ(link(Platform::webhook, "https://hooks.example/"), std::nullopt);
  EXPECT_EQ(link(Platform::x), "https://x.com/compose/post");
  EXPECT_EQ(link(Platform::zhihu), "https://zhuanlan.zhihu.com/write");
  // The cast relies on Platform values running from 0 in the order of platform_names.
  for (std::size_t i = 0; i < platform_names.size(); ++i) {
    const auto page = editor_page(static_cast<Platform>(i));
    if (page) {
      EXPECT_TRUE(page->starts_with("https://")) << *page;
    }
  }
}

TEST(EditorPages, OpenerAddress) {
  EXPECT_EQ(outcome(open_editor_address("ghost", "")), "https://ghost.org/");
  EXPECT_EQ(outcome(open_editor_address("ghost", "ftp://blog.example")),
            "error: Use an HTTPS Webhook URL without credentials, query or fragment.");
  EXPECT_EQ(outcome(open_editor_address("wordpress", "https://site.example/news//")),
            "https://site.example/news/wp-admin/edit.php");
  EXPECT_EQ(outcome(open_editor_address("wordpress", "")), "https://wordpress.com/posts");
  // Other platforms ignore the site.
  EXPECT_EQ(outcome(open_editor_address("devto", "not a site")), "https://dev.to/new");
  // Names match exactly, so a capital letter or a trailing space is refused, and so is webhook,
  // which has no editor page.
  for (const char* unknown : {"webhook", "X", "", "ghost "})
    EXPECT_EQ(outcome(open_editor_address(unknown, "")), "error: Choose a supported platform.") << unknown;
}

}  // namespace
}  // namespace quorvalex_publisher
