/*
 * Finds the web page where a user can go on with an article by hand. editor_page holds the fixed
 * addresses, one per platform that has a page. The other two functions can put the user's own site
 * first, but they treat a bad site differently.
 */
#include "quorvalex_publisher/editor_pages.hpp"

#include <algorithm>

#include "quorvalex_publisher/url_sites.hpp"

namespace quorvalex_publisher {

std::optional<std::string> editor_page(Platform platform) {
  switch (platform) {
    case Platform::wordpress:
      return "https://wordpress.com/posts";
    case Platform::wechat:
      return "https://mp.weixin.qq.com/";
    case Platform::zhihu:
      return "https://zhuanlan.zhihu.com/write";
    case Platform::ghost:
      return "https://ghost.org/";
    case Platform::devto:
      return "https://dev.to/new";
    case Platform::hashnode:
      return "https://hashnode.com/";
    case Platform::linkedin:
      return "https://www.linkedin.com/feed/";
    case Platform::medium:
      return "https://medium.com/new-story";
    case Platform::x:
      return "https://x.com/compose/post";
    case Platform::facebook:
      return "https://www.facebook.com/";
    case Platform::instagram:
      return "https://www.instagram.com/";
    case Platform::youtube:
      return "https://studio.youtube.com/";
    // A webhook has no page to open. With no default label, a compiler can warn when a new
    // platform lacks a case.
    case Platform::webhook:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> editor_url(const Target& target) {
  if (target.platform == Platform::ghost) {
    // A Ghost site that gives no address falls back to the general page, where open_editor_address
    // returns the error.
    if (auto site = ghost_editor_url(target.endpoint)) return std::move(site).value();
  }
  return editor_page(target.platform);
}

quorvalex_core::Result<std::string, Error> open_editor_address(std::string_view platform,
                                                               std::string_view site) {
  const auto known = std::find(platform_names.begin(), platform_names.end(), platform);
  // The position of the name is taken as the enumerator value, so the table must follow the
  // Platform order.
  const auto page = known == platform_names.end()
                        ? std::nullopt
                        : editor_page(static_cast<Platform>(known - platform_names.begin()));
  if (!page) return quorvalex_core::err(Error{"invalid", "Choose a supported platform."});
  if (!site.empty() && platform == "wordpress") return wordpress_editor_url(site);
  if (!site.empty() && platform == "ghost") return ghost_editor_url(site);
  return *page;
}

}  // namespace quorvalex_publisher
