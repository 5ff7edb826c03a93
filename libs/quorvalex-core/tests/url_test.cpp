/*
 * Parses addresses and compares their serialised form, their separate parts, or the refusal to
 * parse them. Web addresses are normalised in full, while other schemes keep most of their text.
 * The tables pair an input with its exact expected output, so a change in any normalising step
 * shows up as a changed string.
 */
#include "quorvalex_core/url.hpp"

#include <gtest/gtest.h>

namespace quorvalex_core {
namespace {

// Expected forms are what a browser's URL object gives for the same text.
TEST(Url, HttpAddressesSerialiseAsBrowsersDo) {
  // A port is dropped only when it is the scheme's default, so 443 stays on http, and "0443" is
  // compared as a number. "%2e" counts as a dot in path segments. In a short IPv4 host the last
  // number fills the remaining bytes: "1.2.3" becomes 1.2.0.3. The IPv4 tail of an IPv6 host
  // becomes two groups: 1.2 gives 0x102 and 3.4 gives 0x304. Only the longest run of zero groups
  // is shortened.
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP://Example.COM:443/a b", "http://example.com:443/a%20b"},
      {"https://Example.COM:443/a/./b/../c", "https://example.com/a/c"},
      {"https://h:0443/x", "https://h/x"},
      {"http://a/%2E%2e/b/.%2e/c/.", "http://a/c/"},
      {"http://h/a/..//b", "http://h//b"},
      {"https://example.com/news//", "https://example.com/news//"},
      {"https://ex.com?q", "https://ex.com/?q"},
      {"http://h/?", "http://h/?"},
      {"http://h/#", "http://h/#"},
      {"http://h:/", "http://h/"},
      {" http://x/ ", "http://x/"},
      {"ht\ttp://x/a\nb", "http://x/ab"},
      {"http:example.com", "http://example.com/"},
      {"http:/x", "http://x/"},
      {"http://ex.com\\a\\b?c\\d", "http://ex.com/a/b?c\\d"},
      {"http://a/\"<>`{}|^", "http://a/%22%3C%3E%60%7B%7D|^"},
      {"http://a/b?c d'\"#e f`", "http://a/b?c%20d%27%22#e%20f%60"},
      {"http://h/%7e%2f%zz", "http://h/%7e%2f%zz"},
      {"http://h/ü?ü#ü", "http://h/%C3%BC?%C3%BC#%C3%BC"},
      {"http://u%7e:p:q@h/", "http://u%7e:p%3Aq@h/"},
      {"http://u@v@h/", "http://u%40v@h/"},
      {"http://:@h/", "http://h/"},
      {"http://ex%41mple.com/", "http://example.com/"},
      {"https://bücher.de/", "https://xn--bcher-kva.de/"},
      {"http://ex.com.", "http://ex.com./"},
      {"http://1.2.3/x", "http://1.2.0.3/x"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://[::FFFF:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[0:0:0:0:0:0:0:1]:8080", "http://[::1]:8080/"},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = url::parse(text);
    // A failed parse ends the test here, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->href(), expected) << text;
  }
}

TEST(Url, OtherSchemesKeepTheirForm) {
  // The scheme is lower-cased and tabs and leading spaces are dropped, but "LocalHost" keeps its
  // capitals and no "/" is added.
  const std::pair<const char*, const char*> cases[] = {
      {"JavaScript:alert(1)", "javascript:alert(1)"},
      {" java\tscript:alert(1)", "javascript:alert(1)"},
      {"mailto:Foo@Bar.com", "mailto:Foo@Bar.com"},
      {"socks5h://u:p@h:1080", "socks5h://u:p@h:1080"},
      {"socks5://LocalHost:1080", "socks5://LocalHost:1080"},
      {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = url::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->href(), expected) << text;
  }
}

TEST(Url, RefusesWhatIsNoAbsoluteAddress) {
  // Among these, 99999 is above the highest port, 65535, and 999 does not fit an IPv4 byte. A
  // space is refused in a host although it is encoded in a path.
  for (const char* text : {"", "//x", "/relative", "file.md", "#top", "http:", "http://a b/",
                           "http://ex.com:99999/", "http://999.1.1.1/", "http://%zz/",
                           "http://exa%mple.com/", "http://[v1.x]/", "http://h;x/p"}) {
    EXPECT_FALSE(url::parse(text)) << text;
  }
  using namespace std::string_view_literals;
  // The literal carries its length, so the zero byte and the text after it reach the parser. A
  // plain C string would end at "good.example".
  EXPECT_FALSE(url::parse("https://good.example\0.evil.example/"sv));
}

TEST(Url, ExposesItsParts) {
  const auto parsed = url::parse("HTTPS://us%20er:pw@Host.example:8443/a/b?q=1#frag");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->scheme, "https");
  // User names stay percent-encoded, whereas the host is lower-cased.
  EXPECT_EQ(parsed->username, "us%20er");
  EXPECT_EQ(parsed->password, "pw");
  EXPECT_EQ(parsed->host, "host.example");
  EXPECT_EQ(parsed->port, 8443);
  EXPECT_EQ(parsed->path, "/a/b");
  EXPECT_EQ(parsed->query, "q=1");
  EXPECT_EQ(parsed->fragment, "frag");

  const auto socks = url::parse("socks5://proxy");
  ASSERT_TRUE(socks);
  // An empty path stays empty here, while a web address gets "/".
  EXPECT_EQ(socks->path, "");
  EXPECT_EQ(socks->port_or_known_default(), 1080);
  EXPECT_EQ(url::parse("http://h")->port_or_known_default(), 80);
  EXPECT_FALSE(url::parse("mailto:a@b")->host);
}

}  // namespace
}  // namespace quorvalex_core
